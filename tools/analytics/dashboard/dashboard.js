// The level-difficulty dashboard: three fixed queries over a date range
// (the server holds the SQL; the page sends only the dates), joined per level.
'use strict';

const charts = {};
const palette = { complete: '#2e9d5b', fail: '#d64545', players: '#48329a', stopped: '#f0a030',
                  hints: '#3a86d4', autofills: '#8f5bd6', ads: '#e07b39' };

function isoDay(d) { return d.toISOString().slice(0, 10); }

async function fetchRows(name, from, to) {
  const r = await fetch(`api/${name}?from=${from}&to=${to}`, { credentials: 'same-origin' });
  if (!r.ok) throw new Error(`${name}: the server answered ${r.status}`);
  return (await r.json()).data;
}

// The rows of the three queries, one entry per level (numbers, not the strings ClickHouse sends for 64-bit values).
async function load(from, to) {
  const [levels, attempts, stops] = await Promise.all(
    ['levels', 'attempts', 'stops'].map(n => fetchRows(n, from, to)));
  const byLevel = new Map();
  const entry = level => {
    if (!byLevel.has(level)) byLevel.set(level, { level, players: 0, starts: 0, completes: 0, fails: 0,
      hints: 0, autofills: 0, reward_ads: 0, median_attempts: null, stopped: 0 });
    return byLevel.get(level);
  };
  for (const r of levels) {
    const e = entry(Number(r.level));
    for (const k of ['players', 'starts', 'completes', 'fails', 'hints', 'autofills', 'reward_ads']) e[k] = Number(r[k]);
  }
  for (const r of attempts) entry(Number(r.level)).median_attempts = Number(r.median_attempts);
  for (const r of stops) entry(Number(r.level)).stopped = Number(r.stopped);
  return [...byLevel.values()].sort((a, b) => a.level - b.level);
}

const rate = (n, d) => d > 0 ? n / d : 0;
const pct = x => (100 * x).toFixed(1) + ' %';

function draw(id, config) {
  if (charts[id]) charts[id].destroy();
  charts[id] = new Chart(document.getElementById(id), config);
}

function show(rows) {
  const labels = rows.map(r => 'Level ' + r.level);
  const common = { responsive: true, maintainAspectRatio: false, animation: false };
  draw('rates', { type: 'bar', data: { labels, datasets: [
      { label: 'Complete', data: rows.map(r => 100 * rate(r.completes, r.starts)), backgroundColor: palette.complete },
      { label: 'Fail', data: rows.map(r => 100 * rate(r.fails, r.starts)), backgroundColor: palette.fail }] },
    options: { ...common, scales: { y: { min: 0, max: 100, title: { display: true, text: '% of starts' } } } } });
  draw('funnel', { type: 'line', data: { labels, datasets: [
      { label: 'Players who reached it', data: rows.map(r => r.players), borderColor: palette.players,
        backgroundColor: palette.players, fill: false },
      { label: 'Stopped here', data: rows.map(r => r.stopped), type: 'bar', backgroundColor: palette.stopped }] },
    options: { ...common, scales: { y: { beginAtZero: true, title: { display: true, text: 'players' } } } } });
  draw('extras', { type: 'bar', data: { labels, datasets: [
      { label: 'Hints', data: rows.map(r => rate(r.hints, r.starts)), backgroundColor: palette.hints },
      { label: 'Auto-fills', data: rows.map(r => rate(r.autofills, r.starts)), backgroundColor: palette.autofills },
      { label: 'Reward ads', data: rows.map(r => rate(r.reward_ads, r.starts)), backgroundColor: palette.ads }] },
    options: { ...common, scales: { y: { beginAtZero: true, title: { display: true, text: 'per start' } } } } });

  const body = document.querySelector('#levels tbody');
  body.replaceChildren(...rows.map(r => {
    const tr = document.createElement('tr');
    tr.dataset.level = r.level;
    const cells = [r.level, r.players, r.starts, pct(rate(r.completes, r.starts)), pct(rate(r.fails, r.starts)),
                   r.median_attempts === null ? '–' : String(r.median_attempts), r.stopped, r.hints, r.autofills,
                   r.reward_ads];
    for (const c of cells) {
      const td = document.createElement('td');
      td.textContent = String(c);
      tr.appendChild(td);
    }
    return tr;
  }));
}

async function refresh() {
  const status = document.getElementById('status');
  const from = document.getElementById('from').value, to = document.getElementById('to').value;
  status.className = '';
  status.textContent = 'Loading…';
  try {
    const rows = await load(from, to);
    show(rows);
    const players = rows.length ? Math.max(...rows.map(r => r.players)) : 0;
    status.textContent = rows.length ? `${rows.length} levels, ${players} players at most on one level, ${from} to ${to} (UTC)`
                                     : `No play between ${from} and ${to}.`;
    document.body.dataset.ready = '1';
  } catch (e) {
    status.className = 'error';
    status.textContent = 'Could not load the figures: ' + e.message;
    document.body.dataset.ready = 'error';
  }
}

const params = new URLSearchParams(location.search);
const today = new Date();
document.getElementById('to').value = params.get('to') || isoDay(today);
document.getElementById('from').value = params.get('from') || isoDay(new Date(today.getTime() - 29 * 86400000));
document.getElementById('range').addEventListener('submit', e => { e.preventDefault(); refresh(); });
refresh();
