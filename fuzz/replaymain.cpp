// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a fuzz target without libFuzzer, as part of the test suite: every
// file of its seed corpus, then a fixed number of inputs made from them by
// deterministic mutations (flips, insertions, deletions, repeats, splices).
// Usage: replay CORPUS_DIR [ROUNDS]

#include "fuzztarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace {

QByteArray mutate(QByteArray data, const QList<QByteArray> &seeds, QRandomGenerator &random)
{
    const int steps = 1 + int(random.bounded(6));
    for (int s = 0; s < steps; ++s) {
        const qsizetype size = data.size();
        switch (random.bounded(6)) {
        case 0: // flip a byte
            if (size)
                data[qsizetype(random.bounded(size))] = char(random.bounded(256));
            break;
        case 1: // insert a few bytes
            data.insert(qsizetype(random.bounded(size + 1)), QByteArray(1 + int(random.bounded(8)), char(random.bounded(256))));
            break;
        case 2: // delete a stretch
            if (size)
                data.remove(qsizetype(random.bounded(size)), 1 + qsizetype(random.bounded(16)));
            break;
        case 3: { // repeat a stretch
            if (!size)
                break;
            const qsizetype at = qsizetype(random.bounded(size));
            data.insert(at, data.mid(at, 1 + qsizetype(random.bounded(32))).repeated(1 + int(random.bounded(4))));
            break;
        }
        case 4: { // splice in a piece of another seed
            const QByteArray &other = seeds[qsizetype(random.bounded(seeds.size()))];
            if (!other.isEmpty())
                data.insert(qsizetype(random.bounded(size + 1)),
                            other.mid(qsizetype(random.bounded(other.size())), 1 + qsizetype(random.bounded(64))));
            break;
        }
        default: // an interesting byte
            if (size) {
                static constexpr char interesting[] = {'\0', '\r', '\n', '"', ',', '%', ':', '.', '=', '[', ']', '\x7f', '\xff'};
                data[qsizetype(random.bounded(size))] = interesting[random.bounded(int(sizeof interesting))];
            }
        }
    }
    return data;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3000;
    QList<QByteArray> seeds;
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds << file.readAll();
    }
    if (seeds.isEmpty()) {
        std::fprintf(stderr, "no seeds in %s\n", argv[1]);
        return 2;
    }
    for (const QByteArray &seed : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(seed.constData()), size_t(seed.size()));
    QRandomGenerator random(20261231);
    for (int i = 0; i < rounds; ++i) {
        const QByteArray input = mutate(seeds[qsizetype(random.bounded(seeds.size()))], seeds, random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    }
    std::printf("%lld seeds and %d mutated inputs ran cleanly\n", static_cast<long long>(seeds.size()), rounds);
    return 0;
}
