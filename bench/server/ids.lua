-- Shared by the read scripts: the ids of players known to be on the board (one a line in
-- the file named by BENCH_IDS), taken in turn by each connection.
local M = {}

function M.load()
  local ids = {}
  local file = assert(io.open(os.getenv("BENCH_IDS"), "r"))
  for line in file:lines() do ids[#ids + 1] = line end
  file:close()
  return ids
end

return M
