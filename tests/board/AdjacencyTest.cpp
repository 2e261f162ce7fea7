// Tiles answer their neighbours from the board's grid; that is only sound while a ray cast
// from a tile's centre along each of the eight directions finds exactly that neighbour.
#include <gtest/gtest.h>

#include "board/BoardGame.h"
#include "engine/Physics.h"

TEST(Adjacency, RayCastsFindTheGridNeighbourInAllEightDirections) {
    for (auto [columns, rows] : {std::pair{8, 9}, std::pair{3, 5}, std::pair{12, 4}}) {
        BoardGame game(columns, rows);
        BoardManager& board = *game.board;
        for (int x = 0; x < columns; ++x) {
            for (int y = 0; y < rows; ++y) {
                SceneObject* tile = board.tiles(x, y).Get();
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dy = -1; dy <= 1; ++dy) {
                        if (!dx && !dy) continue;
                        BoxCollider* hit = Physics::RayCast(tile->WorldPosition().XY(), {float(dx), float(dy)});
                        SceneObject* expected = board.tiles.Contains(x + dx, y + dy) ? board.tiles(x + dx, y + dy).Get() : nullptr;
                        ASSERT_EQ(hit ? &hit->Object() : nullptr, expected)
                            << columns << "x" << rows << " from (" << x << "," << y << ") towards (" << dx << "," << dy << ")";
                    }
                }
            }
        }
    }
}
