/*
 * Carries pictures and drawing lists across to the page's JavaScript. The page keeps the images
 * and answers with a number, which the rest of the program holds as an opaque handle until it
 * calls Release. Paint flattens a list into floats and the changed rectangles into ints, and
 * passes both as pointers into the program's memory with their counts. The arrays are members that
 * are cleared and refilled, so their memory is reused from frame to frame.
 */
#include "backends/web/WebCanvas.h"

#include <emscripten.h>

#include <cstdint>

#include "backends/shared/Picture.h"

// The page's side lives in page.js (Module.match3Canvas); a picture is known by a number.
EM_JS(int, match3_canvas_upload, (const std::uint8_t* rgba, int width, int height, int smooth),
      { return Module.match3Canvas.upload(rgba, width, height, smooth !== 0); });
EM_JS(int, match3_canvas_compose, (const int* pieces, int count, int width, int height),
      { return Module.match3Canvas.compose(pieces, count, width, height); });
EM_JS(void, match3_canvas_release, (int id), { Module.match3Canvas.release(id); });
EM_JS(void, match3_canvas_size, (int width, int height), { Module.match3Canvas.size(width, height); });
EM_JS(void, match3_canvas_paint, (const float* ops, int opCount, const int* rects, int rectCount),
      { Module.match3Canvas.paint(ops, opCount, rects, rectCount); });

namespace {

// The number itself is stored in the pointer, which must not be dereferenced. Number 0 would be a
// null handle, so Upload and Compose treat ids of 0 or less as failure.
void* AsHandle(int id) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(id)); }
int AsId(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }
}  // namespace

void* WebCanvas::Upload(const Picture& picture, bool opaque) {
    auto bytes = picture.Bytes();
    // The backdrop is painted small and shown as blocks, so that a part of it painted again
    // matches the whole exactly.
    return UploadBytes(bytes.data(), picture.Width(), picture.Height(), !opaque);
}

void* WebCanvas::UploadBytes(const std::uint8_t* rgba, int width, int height, bool smooth) {
    int id = match3_canvas_upload(rgba, width, height, smooth ? 1 : 0);
    return id > 0 ? AsHandle(id) : nullptr;
}

void* WebCanvas::Compose(const std::vector<TextPiece>& pieces, int width, int height) {
    pieces_.clear();
    // Three ints a piece: picture number, x and y. The count passed below is of pieces, not of
    // ints.
    for (const TextPiece& piece : pieces) pieces_.insert(pieces_.end(), {AsId(piece.picture), piece.x, piece.y});
    int id = match3_canvas_compose(pieces_.data(), static_cast<int>(pieces.size()), width, height);
    return id > 0 ? AsHandle(id) : nullptr;
}

void WebCanvas::Release(void* picture) {
    // Null is accepted, since a glyph without ink or a line not yet composed has no picture.
    if (picture) match3_canvas_release(AsId(picture));
}

void WebCanvas::SetSize(int width, int height) { match3_canvas_size(width, height); }

void WebCanvas::PackOps(const DrawList& list, std::vector<float>& out) {
    out.clear();
    out.reserve(list.ops.size() * kOpFloats);
    for (const DrawOp& op : list.ops) {
        // Painted on the whole pixels that frames are compared by: a part painted again puts
        // each item where the whole frame had it, so a neighbour's repaint leaves no seam.
        const PixelRect target = op.Pixels();
        // The order is a contract with the page's paint, which gets bare numbers; change it there
        // and in kOpFloats too. A float holds whole numbers exactly up to 16,777,216, which bounds
        // the picture numbers that survive the trip.
        const float values[kOpFloats] = {static_cast<float>(AsId(op.texture)),
                                         static_cast<float>(op.source.x), static_cast<float>(op.source.y),
                                         static_cast<float>(op.source.w), static_cast<float>(op.source.h),
                                         static_cast<float>(target.x), static_cast<float>(target.y),
                                         static_cast<float>(target.w), static_cast<float>(target.h),
                                         static_cast<float>(op.colour.r), static_cast<float>(op.colour.g),
                                         static_cast<float>(op.colour.b), static_cast<float>(op.colour.a),
                                         static_cast<float>(op.flip)};
        out.insert(out.end(), values, values + kOpFloats);
    }
}

void WebCanvas::Paint(const DrawList& list, const std::vector<PixelRect>& only) {
    PackOps(list, ops_);
    rects_.clear();
    // No rectangles means the whole canvas, sent as one rectangle: a 780 x 1688 list gives {0, 0,
    // 780, 1688} and a count of 1.
    if (only.empty()) rects_ = {0, 0, list.width, list.height};
    for (const PixelRect& r : only) rects_.insert(rects_.end(), {r.x, r.y, r.w, r.h});
    match3_canvas_paint(ops_.data(), static_cast<int>(list.ops.size()), rects_.data(), static_cast<int>(rects_.size() / 4));
}
