-- POST /v1/scores: signed submits, each with a nonce of its own, from the file the bulk load
-- wrote (BENCH_SUBMITS: player, signature, body, tab-separated). Each wrk thread sends its
-- own share of the lines, once each; a thread that runs out says so.
local threads = {}
local counter = 0

function setup(thread)
  thread:set("index", counter)
  counter = counter + 1
  table.insert(threads, thread)
end

function init(args)
  local count = tonumber(os.getenv("BENCH_THREADS"))
  lines = {}
  local n = 0
  for line in io.lines(os.getenv("BENCH_SUBMITS")) do
    if n % count == index then lines[#lines + 1] = line end
    n = n + 1
  end
  next_line = 1
end

request = function()
  local line = lines[next_line]
  if line == nil then
    line = lines[#lines]  -- out of fresh submits: resends from here on (see the script's check)
    exhausted = true
  else
    next_line = next_line + 1
  end
  local player, signature, body = line:match("^([^\t]+)\t([^\t]+)\t(.*)$")
  return wrk.format("POST", "/v1/scores", {
    ["Content-Type"] = "application/json",
    ["X-Player"] = player,
    ["X-Signature"] = signature,
  }, body)
end

function done(summary, latency, requests)
  for _, thread in ipairs(threads) do
    if thread:get("exhausted") then
      io.stderr:write("submit.lua: a thread ran out of fresh submits; load more (--submits)\n")
    end
  end
end
