// How the check page asks the service's API about a list's names: by suffix, each
// request for names of one suffix, a few requests at a time, and a name the service turns
// away for now (429) asked again after the time it says.

// As many requests at once as a browser keeps connections to one server, and at most
// two for the names of one suffix, so that a slow registry does not hold up the others.
const atOnce = 6;
const perSuffix = 2;
// Each request comes back when all its names are in: one name while their registry takes
// its time, so that each answer shows as it comes, and sixteen times as many after a
// quick answer, since a request costs the browser a millisecond or so and a known answer
// costs the service far less.
const quickAnswer = 250;
const mostAtOnce = 128;

function suffixOf(name) {
    const dot = name.lastIndexOf('.');
    return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

// What the page writes itself when the service gave no answer object.
function failed(name, reason) {
    return {name: name, ace: null, answer: 'unknown', source: null, ms: 0, reason: 'Prüfdienst: ' + reason,
            details: null, text: 'Keine eindeutige Auskunft.'};
}

export class ListChecks {
    // answered(indexes, records) for the names at those places in the list as their
    // answers come; finished() once every name has one.
    constructor(names, answered, finished) {
        this.names = names;
        this.answered = answered;
        this.finished = finished;
        this.lanes = new Map();
        this.asking = 0;
        this.left = names.length;
        this.ended = false;
        this.abort = new AbortController();
        names.forEach((name, index) => {
            const suffix = suffixOf(name);
            if (!this.lanes.has(suffix))
                this.lanes.set(suffix, {waiting: [], asking: 0, batch: 1});
            this.lanes.get(suffix).waiting.push(index);
        });
    }

    start() {
        this.pump();
    }

    // No more answers come, and the requests under way are given up.
    cancel() {
        this.ended = true;
        this.abort.abort();
    }

    // The earliest name whose suffix has room, as many as may be asked at once.
    pump() {
        while (!this.ended && this.asking < atOnce) {
            let next = null;
            for (const lane of this.lanes.values()) {
                if (lane.asking < perSuffix && lane.waiting.length && (!next || lane.waiting[0] < next.waiting[0]))
                    next = lane;
            }
            if (!next)
                break;
            this.ask(next, next.waiting.splice(0, next.batch));
        }
        if (!this.ended && this.left === 0) {
            this.ended = true;
            this.finished();
        }
    }

    async ask(lane, indexes) {
        ++lane.asking;
        ++this.asking;
        const names = indexes.map((index) => this.names[index]);
        const started = performance.now();
        let records = null;
        let retryAfter = 0;
        try {
            const response = await fetch('/api/v1/domains', {
                method: 'POST', headers: {'Content-Type': 'application/json'},
                body: JSON.stringify({names: names}), signal: this.abort.signal, cache: 'no-store'});
            if (response.status === 429)
                retryAfter = Math.max(1, Number(response.headers.get('Retry-After')) || 1);
            else if (response.ok)
                records = await response.json();
            else
                records = names.map((name) => failed(name, 'HTTP ' + response.status));
        } catch (error) {
            if (this.ended)
                return;
            records = names.map((name) => failed(name, 'nicht erreichbar'));
        }
        if (this.ended)
            return;
        --lane.asking;
        --this.asking;
        if (!records) {
            // Beyond this client's share: the names wait their turn again, first in their lane.
            lane.waiting.unshift(...indexes);
            setTimeout(() => this.pump(), retryAfter * 1000);
            return;
        }
        lane.batch = performance.now() - started < quickAnswer ? Math.min(16 * lane.batch, mostAtOnce) : 1;
        this.left -= indexes.length;
        this.answered(indexes, names.map((name, i) => records[i] || failed(name, 'keine Antwort')));
        this.pump();
    }
}
