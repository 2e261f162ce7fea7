#pragma once
// A few threads that share out the rows of a picture being painted, so that the art a frame
// needs for the first time (the whole first frame, a new scene, a resized window) is ready
// in a fraction of the time one thread takes. They start on first use and sleep between
// pictures. A build without threads paints every picture on the caller.
#include <functional>

namespace paint_workers {
// Runs work(firstRow, endRow) over bands of [0, rows) on the calling thread and the workers,
// and returns once every band is done. A small picture is painted on the caller alone,
// where handing it out would cost more than it saves. A band that throws stops the handing
// out of bands; once the others are done the first failure is rethrown here.
void ForRows(int rows, int rowPixels, const std::function<void(int firstRow, int endRow)>& work);

// How many threads paint at once (the caller included).
int Threads();
}  // namespace paint_workers
