-- GET /v1/boards/main/around (radius 5) for players spread over the whole board.
package.path = os.getenv("BENCH_LUA") .. "/?.lua;" .. package.path
local ids = require("ids").load()
math.randomseed(os.time())
request = function()
  local id = ids[math.random(#ids)]
  return wrk.format("GET", "/v1/boards/main/around?span=all&radius=5&player=" .. id)
end
