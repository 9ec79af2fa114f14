// The connection log on the real settings store: limits per destination and in all, one
// log per account, events of an account no longer signed in, damaged stored text.

#include "core/ssh/diario_conexoes.h"

#include "apoio/conta_de_sync_de_teste.h"
#include "apoio/impressao.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "data/store.h"

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The log's host: the settings store the test opened, asked at each read and write.
class LojaDoDiario final : public AnfitriaoDoSsh {
public:
    Store& store() override { return servicos::store(); }
};

class DiarioDeConexoesTeste : public ::testing::Test {
protected:
    void SetUp() override { apoio::abrirStoreDeTeste(); }
    void TearDown() override { aguardar(diario().gravacoesFeitas()); }
    DiarioDeConexoes& diario() { return *_diario; }
    static RegistroDeConexao evento(const QString& destino, qint64 segundo,
                                    EventoDeConexao tipo = EventoDeConexao::conectou) {
        RegistroDeConexao r;
        r.destino = destino;
        r.evento = tipo;
        r.em = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + segundo * 1'000);
        return r;
    }
    // A new log, as a later start of the program makes it: it reads the store afresh, once
    // every write of the one before ended.
    void refazer() {
        aguardar(diario().gravacoesFeitas());
        _diario.emplace(_loja);
    }
    // What the store holds for the account, read afresh.
    QList<RegistroDeConexao> relido(const QString& destino, int limite = 200) {
        refazer();
        return diario().registros(destino, limite);
    }
    // The signed-in account the log reads; none: nobody is signed in.
    apoio::ContaDeSyncDeTeste porta{u"conta-a"_s};
    std::optional<QString>& conta = porta.conta;

private:
    LojaDoDiario _loja;
    std::optional<DiarioDeConexoes> _diario{std::in_place, _loja};
};

TEST_F(DiarioDeConexoesTeste, KeepsTwoHundredPerDestinationAndTheirOrder) {
    const QString a = diario_conexoes::destinoSsh(u"ana"_s, u"Servidor.Exemplo"_s, 22);
    EXPECT_EQ(a, u"ssh:ana@servidor.exemplo:22"_s);
    const QString b = diario_conexoes::destinoSsh(u"bia"_s, u"outro"_s, 2222);
    int avisos = 0;
    // The listener lives only as long as this test.
    QObject ouvinte;
    QObject::connect(&diario(), &DiarioDeConexoes::mudou, &ouvinte, [&] { ++avisos; });
    RegistroDeConexao comando = evento(b, 0, EventoDeConexao::comando);
    comando.duracao = 1'234;
    comando.codigo = 2;
    diario().anotar(comando, u"conta-a"_s);
    for (int i = 1; i <= 201; ++i)
        diario().anotar(evento(a, i), u"conta-a"_s);
    EXPECT_EQ(avisos, 202);
    const QList<RegistroDeConexao> deA = relido(a, 500);
    ASSERT_EQ(deA.size(), 200);
    // Newest first; the 201st event pushed out the oldest of its destination only.
    EXPECT_EQ(deA.first().em, evento(a, 201).em);
    EXPECT_EQ(deA.last().em, evento(a, 2).em);
    const QList<RegistroDeConexao> deB = diario().registros(b);
    ASSERT_EQ(deB.size(), 1);
    EXPECT_EQ(deB.first(), comando);
    EXPECT_EQ(diario().registros(a).size(), 50);
    EXPECT_TRUE(diario().registros(a, -1).isEmpty());
    EXPECT_FALSE(diario().falhou());
    // Records carry no command text: only these keys.
    const Json j = comando.toJson();
    EXPECT_EQ(j, json::ler(QStringLiteral(
                     R"({"destino":"ssh:bia@outro:2222","evento":"comando","em":1700000000000,"duracao":1234,"codigo":2})")));
}

TEST_F(DiarioDeConexoesTeste, EachAccountHasItsOwnLog) {
    const QString d = diario_conexoes::destinoSsh(u"ana"_s, u"h"_s, 22);
    diario().anotar(evento(d, 1), u"conta-a"_s);
    conta = u"conta-b"_s;
    EXPECT_TRUE(diario().registros(d).isEmpty()) << "another account's log";
    // An event of the connection that began under the previous account is kept nowhere.
    diario().anotar(evento(d, 2), u"conta-a"_s);
    EXPECT_TRUE(diario().registros(d).isEmpty());
    diario().anotar(evento(d, 3, EventoDeConexao::erro), u"conta-b"_s);
    EXPECT_EQ(relido(d).size(), 1);
    // Each account's log is its own preference, named by a hash of the account id.
    for (const QString& id : {u"conta-a"_s, u"conta-b"_s}) {
        const std::optional<QString> guardado =
            servicos::store().preferencias().lerTexto(u"diario_conexoes_local_"_s + Store::digest(id));
        ASSERT_TRUE(guardado) << id.toStdString();
        EXPECT_EQ(json::ler(guardado->toUtf8()).size(), 1u);
    }
    // Signed out: the empty account's log, empty so far.
    conta.reset();
    EXPECT_EQ(diario().conta(), QString());
    EXPECT_TRUE(diario().registros(d).isEmpty());
    conta = u"conta-a"_s;
    const auto deA = relido(d);
    ASSERT_EQ(deA.size(), 1);
    EXPECT_EQ(deA.first().em, evento(d, 1).em);
    // A destination longer than 500 characters is never kept.
    diario().anotar(evento(QString(501, u'x'), 4), u"conta-a"_s);
    EXPECT_TRUE(relido(QString(501, u'x')).isEmpty());
}

TEST_F(DiarioDeConexoesTeste, DamagedStoredTextKeepsWhatItCanRead) {
    const QString d = u"ssh:ana@h:22"_s;
    aguardar(servicos::store().gravarDiarioConexoes(
        u"conta-a"_s,
        uR"([{"destino":"ssh:ana@h:22","evento":"sumiu","em":1},)"
        uR"({"destino":"ssh:ana@h:22","evento":"conectou","em":"ontem"},)"
        uR"({"destino":"ssh:ana@h:22","evento":"caiu","em":5,"falha":"nenhuma","duracao":1.5},)"
        uR"({"destino":"ssh:ana@h:22","evento":"erro","em":4,"falha":"identidade"}])"_s));
    refazer();
    const auto lidos = diario().registros(d);
    ASSERT_EQ(lidos.size(), 2);
    EXPECT_EQ(lidos[0].evento, EventoDeConexao::caiu);
    EXPECT_EQ(lidos[0].falha, std::nullopt);
    EXPECT_EQ(lidos[0].duracao, std::nullopt);
    EXPECT_EQ(lidos[1].falha, FalhaDeConexao::identidade);
    EXPECT_FALSE(diario().falhou());

    // Text that is no JSON: an empty log, the failure flag, and the next write replaces it.
    aguardar(servicos::store().gravarDiarioConexoes(u"conta-a"_s, u"{quebrado"_s));
    refazer();
    EXPECT_TRUE(diario().registros(d).isEmpty());
    EXPECT_TRUE(diario().falhou());
    diario().anotar(evento(d, 9), u"conta-a"_s);
    EXPECT_EQ(relido(d).size(), 1);
    EXPECT_FALSE(diario().falhou());
}

TEST_F(DiarioDeConexoesTeste, ABurstIsWrittenWholeWithoutAWritePerEvent) {
    const QString a = u"ssh:ana@a:22"_s, b = u"ssh:bia@b:22"_s;
    QStringList textos;
    const auto escritorDaLoja = diario().escritor;
    diario().escritor = [&](QString c, QString texto) -> QCoro::Task<bool> {
        textos << texto;
        co_return co_await escritorDaLoja(std::move(c), std::move(texto));
    };
    // 300 events of one destination, older ones among them, and one of another: the log keeps
    // the newest 200 of the first, newest first, and the other one.
    for (int i = 0; i < 300; ++i)
        diario().anotar(evento(a, i % 2 ? 1'000 + i : i), u"conta-a"_s);
    diario().anotar(evento(b, 5), u"conta-a"_s);
    aguardar(diario().gravacoesFeitas());
    diario().escritor = escritorDaLoja;
    EXPECT_LT(textos.size(), 10) << "one write per event";
    EXPECT_EQ(json::ler(textos.last()).size(), 201u) << "the last write holds the whole log";
    const QList<RegistroDeConexao> deA = relido(a);
    ASSERT_EQ(deA.size(), 200);
    for (qsizetype i = 1; i < deA.size(); ++i)
        EXPECT_GE(deA[i - 1].em, deA[i].em) << i;
    // The 150 odd ones (1,001 … 1,299) and the 50 newest even ones (200 … 298).
    EXPECT_EQ(deA.first().em, evento(a, 1'299).em);
    EXPECT_EQ(deA.last().em, evento(a, 200).em);
    EXPECT_EQ(diario().registros(b).size(), 1);
}

} // namespace
