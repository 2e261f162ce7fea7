-- GET /v1/boards/main/top, ten entries: the first page, and pages from cursors anywhere down
-- the board (what paging deep into it costs).
math.randomseed(os.time())
request = function()
  if math.random(2) == 1 then
    return wrk.format("GET", "/v1/boards/main/top?span=all&limit=10")
  end
  local score = math.random(0, 60000)
  local tie = math.random(1, 1000000)
  return wrk.format("GET", "/v1/boards/main/top?span=all&limit=10&after_score=" .. score .. "&after_tie=" .. tie)
end
