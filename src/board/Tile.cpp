#include "board/Tile.h"

#include "engine/SceneObject.h"

void Tile::OnCreate() { render = Object().Find<SpriteRenderer>(); }
