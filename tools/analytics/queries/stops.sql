-- Where players stop: the number of players whose furthest level is each level.
SELECT furthest AS level, count() AS stopped
FROM (
  SELECT install_id, max(level) AS furthest
  FROM pictolink.events FINAL
  WHERE kind = 'start'
    AND toDate(toDateTime(intDiv(client_ms, 1000))) BETWEEN toDate('{from}') AND toDate('{to}')
  GROUP BY install_id
)
GROUP BY level
ORDER BY level
