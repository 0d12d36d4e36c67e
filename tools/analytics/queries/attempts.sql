-- Per level: the median number of starts a player needed to win it.
SELECT level, median(attempts) AS median_attempts
FROM (
  SELECT install_id, level, countIf(kind = 'start') AS attempts, countIf(kind = 'complete') AS wins
  FROM pictolink.events FINAL
  WHERE level > 0
    AND toDate(toDateTime(intDiv(client_ms, 1000))) BETWEEN toDate('{from}') AND toDate('{to}')
  GROUP BY install_id, level
  HAVING wins > 0
)
GROUP BY level
ORDER BY level
