// The check page's script: asks the service's API about the list's names (ListChecks) and
// shows every answer as it comes. Without it, the form posts the list to /pruefen, which
// answers with the whole list at once.
import {ListChecks} from './checks.js';

const form = document.getElementById('pruefung');
const box = document.getElementById('namen');
const startButton = document.getElementById('start');
const cancelButton = document.getElementById('abbruch');
const message = document.getElementById('meldung');
const results = document.getElementById('ergebnisse');
const progress = document.getElementById('fortschritt');
const onlyFree = document.getElementById('nurfrei');
const table = document.getElementById('antworten');
const rows = table.tBodies[0];
const announcer = document.getElementById('ansage');

const numbers = new Intl.NumberFormat('de-DE');
let run = null;

cancelButton.hidden = false;

function showMessage(text) {
    message.textContent = text;
    message.hidden = !text;
}

// What the live region says: the answers of the last moment, or how many came when
// they came faster than anyone could listen.
const spoken = [];
let speakTimer = 0;
function announce(text, isFree) {
    spoken.push({text: text, isFree: isFree});
    if (!speakTimer)
        speakTimer = setTimeout(speak, 1000);
}
function speak() {
    speakTimer = 0;
    const free = spoken.filter((said) => said.isFree).length;
    announcer.textContent = spoken.length <= 3
        ? spoken.map((said) => said.text).join('. ')
        : numbers.format(spoken.length) + ' weitere Antworten, davon ' + numbers.format(free) + ' frei';
    spoken.length = 0;
}

// RFC 4180 as avelin-check writes it, and a formula a spreadsheet would run as text.
function csvField(value) {
    let field = value === null || value === undefined ? '' : String(value);
    if (field && '=+-@\t\r'.includes(field[0]))
        field = "'" + field;
    return /[",\r\n]/.test(field) ? '"' + field.replace(/"/g, '""') + '"' : field;
}

function csvLine(record) {
    const details = record.details || {};
    return [record.name, record.ace, record.answer, record.source, record.ms, record.reason,
            details.registrar, details.registered, details.expires, (details.status || []).join(', ')]
        .map(csvField).join(',') + '\r\n';
}

function answerText(record) {
    return record.reason && record.answer !== 'unsupported' ? record.text + ' Grund: ' + record.reason
        : record.text;
}

class Run {
    constructor(names) {
        this.names = names;
        this.records = new Array(names.length).fill(null);
        this.answered = 0;
        this.free = 0;
        this.cells = [];
        const fragment = document.createDocumentFragment();
        names.forEach((name) => {
            const row = document.createElement('tr');
            row.className = 'waiting';
            const cells = [name, 'wird geprüft …', ''].map((text) => {
                const cell = document.createElement('td');
                cell.textContent = text;
                row.appendChild(cell);
                return cell;
            });
            this.cells.push({row: row, answer: cells[1], source: cells[2]});
            fragment.appendChild(row);
        });
        rows.replaceChildren(fragment);
        this.checks = new ListChecks(names, (indexes, records) => {
            indexes.forEach((index, i) => this.show(index, records[i]));
            this.showProgress();
        }, () => this.finish('fertig'));
    }

    start() {
        this.showProgress();
        this.checks.start();
    }

    show(index, record) {
        this.records[index] = record;
        ++this.answered;
        if (record.answer === 'free')
            ++this.free;
        const cells = this.cells[index];
        cells.row.className = record.answer;
        cells.answer.textContent = answerText(record);
        cells.source.textContent = record.source || '';
        announce(record.name + ': ' + answerText(record), record.answer === 'free');
    }

    showProgress(ending) {
        const text = numbers.format(this.answered) + ' von ' + numbers.format(this.names.length)
            + ' geprüft, ' + numbers.format(this.free) + ' frei';
        progress.textContent = ending === 'abgebrochen' ? 'Abgebrochen: ' + text
            : ending === 'fertig' ? 'Fertig: ' + text : text + ' …';
    }

    finish(how) {
        if (how === 'abgebrochen') {
            this.checks.cancel();
            this.cells.forEach((cells, index) => {
                if (!this.records[index]) {
                    cells.row.className = 'unchecked';
                    cells.answer.textContent = 'nicht geprüft (abgebrochen)';
                }
            });
        }
        this.showProgress(how);
        announce(progress.textContent, false);
        run = null;
        startButton.disabled = false;
        cancelButton.disabled = true;
    }

    freeNames() {
        return this.records.filter((record) => record && record.answer === 'free').map((record) => record.name);
    }

    csv() {
        return 'name,ace,answer,source,ms,reason,registrar,registered,expires,status\r\n'
            + this.records.filter((record) => record).map(csvLine).join('');
    }
}

// The last run's answers stay for the copy and the download after it ended.
let shown = null;

async function start() {
    showMessage('');
    let names;
    try {
        const response = await fetch('/api/v1/lists', {
            method: 'POST', headers: {'Content-Type': 'text/plain; charset=utf-8'}, body: box.value});
        const body = await response.json();
        if (!response.ok) {
            showMessage(body.error || 'Die Liste wurde nicht angenommen (HTTP ' + response.status + ').');
            return;
        }
        names = body.names;
    } catch (error) {
        showMessage('Der Prüfdienst ist nicht erreichbar.');
        return;
    }
    if (!names.length) {
        showMessage('Die Liste ist leer: bitte einen Namen je Zeile eingeben.');
        return;
    }
    results.hidden = false;
    startButton.disabled = true;
    cancelButton.disabled = false;
    run = shown = new Run(names);
    run.start();
}

form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (!run)
        start();
});
// Ctrl+Enter in the box starts, as Enter would in a one-line field.
box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        form.requestSubmit();
    }
});
cancelButton.addEventListener('click', () => {
    if (run)
        run.finish('abgebrochen');
    startButton.focus();
});
onlyFree.addEventListener('change', () => table.classList.toggle('only-free', onlyFree.checked));

document.getElementById('kopieren').addEventListener('click', async () => {
    const names = shown ? shown.freeNames() : [];
    const text = names.join('\n');
    try {
        await navigator.clipboard.writeText(text);
    } catch (error) {
        // Without a secure context (plain HTTP on another host than this one) there is no
        // clipboard API; a selection copied the old way does the same.
        const scratch = document.createElement('textarea');
        scratch.value = text;
        document.body.appendChild(scratch);
        scratch.select();
        document.execCommand('copy');
        scratch.remove();
    }
    announce(numbers.format(names.length) + ' freie Namen kopiert', false);
});

document.getElementById('csv').addEventListener('click', () => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([shown ? shown.csv() : ''], {type: 'text/csv;charset=utf-8'}));
    link.download = 'avelin-ergebnisse.csv';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});
