// Merging an older companion conversation of 5,000 messages into the companion's own of 5,000
// on a real database file: half of the older ones are copies (same role, time and parts) of
// messages already there, the other half new, each answer a reply to the message before it.
// BM_MensagensParaJuntar: the content-key multiset and parent remapping alone (CPU).
// BM_JuntarNoBanco: the one transaction that writes the kept conversation with its 7,500
// messages and removes the older one (its messages and conversation row); both conversations
// are rewritten before each run, outside the time.
//   adicionadas   messages the older conversation adds (2,500)

#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "sinapses/conversa_da_conta.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMensagens = 5000;

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

QList<Message> conversa(const QString& id, int deslocamento) {
    QList<Message> r;
    r.reserve(kMensagens);
    for (int i = 0; i < kMensagens; ++i) {
        const int n = i + deslocamento;
        Message m(id + u"-"_s + QString::number(i), id, n % 2 ? u"assistant"_s : u"user"_s,
                  {ContentPart::text(u"Mensagem número "_s + QString::number(n) + u" sobre o projeto"_s)},
                  1'700'000'000'000 + n * 1000, 1'700'000'000'000 + n * 1000);
        if (i > 0) m.parentId = id + u"-"_s + QString::number(i - 1);
        r << m;
    }
    return r;
}

const QList<Message>& atuais() {
    static const QList<Message> r = conversa(u"sinapse-s1"_s, 0);
    return r;
}
// Its first half copies the second half of the current conversation.
const QList<Message>& antigas() {
    static const QList<Message> r = conversa(u"sinapse-c1-s1-1700000000000"_s, kMensagens / 2);
    return r;
}

void BM_MensagensParaJuntar(benchmark::State& state) {
    QList<Message> novas;
    for (auto _ : state) {
        novas = conversa_da_conta::legadoParaJuntar(atuais(), u"sinapse-s1"_s, antigas());
        benchmark::DoNotOptimize(novas);
    }
    state.counters["adicionadas"] = double(novas.size());
}
BENCHMARK(BM_MensagensParaJuntar)->Unit(benchmark::kMillisecond);

void BM_JuntarNoBanco(benchmark::State& state) {
    Db& db = servicos::db();
    QList<Message> juntas = atuais();
    juntas += conversa_da_conta::legadoParaJuntar(atuais(), u"sinapse-s1"_s, antigas());
    std::sort(juntas.begin(), juntas.end(),
              [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    const Conversation mantida(u"sinapse-s1"_s, u"Lia"_s, u"p"_s, u"m"_s, 1, 2, u"dono"_s);
    const Conversation antiga(u"sinapse-c1-s1-1700000000000"_s, u"Lia"_s, u"p"_s, u"m"_s, 1, 2, u"dono"_s);
    for (auto _ : state) {
        state.PauseTiming();
        esperar(db.upsertConversation(mantida));
        esperar(db.upsertConversation(antiga));
        for (const Message& m : atuais())
            esperar(db.upsertMessage(m));
        for (const Message& m : antigas())
            esperar(db.upsertMessage(m));
        state.ResumeTiming();
        esperar(db.juntarConversas(mantida, antiga.id, juntas));
    }
    state.counters["adicionadas"] = double(juntas.size() - kMensagens);
}
BENCHMARK(BM_JuntarNoBanco)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    apoio::reiniciarBanco({pasta.path(), 5000});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    apoio::reiniciarBanco();
    return 0;
}
