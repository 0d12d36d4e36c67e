-- Per level: players who reached it, attempts, results and extras used.
-- FINAL: an event sent twice counts once.
SELECT level,
       uniqExactIf(install_id, kind = 'start') AS players,
       countIf(kind = 'start') AS starts,
       countIf(kind = 'complete') AS completes,
       countIf(kind = 'fail') AS fails,
       countIf(name = 'Hint used') AS hints,
       countIf(name = 'AutoFill used') AS autofills,
       countIf(startsWith(name, 'Reward ad')) AS reward_ads
FROM pictolink.events FINAL
WHERE level > 0
  AND toDate(toDateTime(intDiv(client_ms, 1000))) BETWEEN toDate('{from}') AND toDate('{to}')
GROUP BY level
ORDER BY level
