-- GET /v1/boards/main/rank for players spread over the whole board.
package.path = os.getenv("BENCH_LUA") .. "/?.lua;" .. package.path
local ids = require("ids").load()
local n = 0
math.randomseed(os.time())
request = function()
  n = n + 1
  local id = ids[math.random(#ids)]
  return wrk.format("GET", "/v1/boards/main/rank?span=all&player=" .. id)
end
