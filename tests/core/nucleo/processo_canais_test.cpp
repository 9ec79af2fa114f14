// The long-lived child's channels: bounded pieces and lines, writes, its end, the tree's kill.

#include "core/nucleo/processo.h"

#include "core/base/relogio.h"

#include "apoio/tarefa.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nucleo::CanalDoFilho;
using nucleo::Pedido;
using nucleo::Processo;

namespace {

Pedido pedidoSh(const QString& script, bool comEntrada = false) {
    Pedido p;
    p.programa = u"/bin/sh"_s;
    p.argumentos = {u"-c"_s, script};
    p.entradaNula = !comEntrada;
    return p;
}

// Waits (on the event loop) until `pronto` holds or ~10 s pass.
bool ateQueCanais(const std::function<bool()>& pronto) {
    for (int i = 0; i < 500; ++i) {
        if (pronto()) return true;
        apoio::aguardar(relogio::esperar(20));
    }
    return pronto();
}

bool terminouAte(QSignalSpy& terminou) {
    return !terminou.isEmpty() || terminou.wait(20'000);
}

} // namespace

TEST(ProcessoCanais, AHugeLineWithNoEndIsCutAtItsCeiling) {
    // 16 MiB with no line end, then the end of the program.
    Processo p(pedidoSh(u"head -c 16777216 /dev/zero"_s));
    QList<nucleo::Linha> linhas;
    p.lerPorLinhas(CanalDoFilho::Saida, {4096, qint64(64) << 20},
                   [&](const nucleo::Linha& l) { linhas << l; });
    QSignalSpy terminou(&p, &Processo::terminou);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(terminouAte(terminou));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].bytes, QByteArray(4096, '\0'));
    EXPECT_TRUE(linhas[0].cortada);
    EXPECT_TRUE(linhas[0].semFim);
    EXPECT_FALSE(p.linhasExcederam(CanalDoFilho::Saida));
    EXPECT_TRUE(p.saiuNormalmente());
    EXPECT_EQ(p.codigoDeSaida(), 0);
}

TEST(ProcessoCanais, EndlessOutputPastTheTotalCeilingKillsTheTree) {
    // Lines that never stop, from a program under the shell: both go.
    Processo p(pedidoSh(u"yes linha-sem-fim-71903; exit 0"_s));
    qint64 entregues = 0;
    p.lerPorLinhas(CanalDoFilho::Saida, {100, 1 << 20}, [&](const nucleo::Linha& l) {
        EXPECT_EQ(l.bytes, "linha-sem-fim-71903");
        entregues += l.bytes.size() + 1;
    });
    QSignalSpy excedeu(&p, &Processo::linhasExcedidas);
    QSignalSpy terminou(&p, &Processo::terminou);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(terminouAte(terminou));
    ASSERT_EQ(excedeu.size(), 1);
    EXPECT_EQ(excedeu[0][0].value<CanalDoFilho>(), CanalDoFilho::Saida);
    EXPECT_TRUE(p.linhasExcederam(CanalDoFilho::Saida));
    EXPECT_GT(entregues, 0);
    EXPECT_LE(entregues, 1 << 20);
    EXPECT_FALSE(p.saiuNormalmente()) << "killed, not ended";
    EXPECT_TRUE(ateQueCanais([&] { return p.membrosVivos().isEmpty(); }));
}

TEST(ProcessoCanais, ABinaryStreamComesInPiecesOfAtMostTheCeiling) {
    Processo p(pedidoSh(u"head -c 300000 /dev/zero; cat /dev/zero"_s));
    qint64 total = 0;
    qint64 maior = 0;
    const auto ler = [&] {
        for (QByteArray b; !(b = p.ler(CanalDoFilho::Saida, 1000)).isEmpty();) {
            maior = qMax<qint64>(maior, b.size());
            total += b.size();
        }
        // An endless stream is stopped by its reader.
        if (total >= 300000) p.matar();
    };
    QObject::connect(&p, &Processo::saidaPronta, ler);
    QSignalSpy terminou(&p, &Processo::terminou);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(terminouAte(terminou));
    EXPECT_GE(total, 300000);
    EXPECT_EQ(maior, 1000);
    EXPECT_EQ(p.disponivel(CanalDoFilho::Saida), p.qprocess().bytesAvailable());
}

TEST(ProcessoCanais, AChildThatClosesItsOutputKeepsItsInputAndItsLastPartialLineComesAtItsEnd) {
    Processo p(pedidoSh(
        u"printf 'um\\ndois'; exec 1>&-; read linha; printf '%s' \"$linha\" >&2; exec sleep 60"_s, true));
    QList<nucleo::Linha> linhas;
    p.lerPorLinhas(CanalDoFilho::Saida, {100, 1000}, [&](const nucleo::Linha& l) { linhas << l; });
    QByteArray erro;
    QObject::connect(&p, &Processo::erroPronto, [&] { erro += p.ler(CanalDoFilho::Erro, 100); });
    QSignalSpy terminou(&p, &Processo::terminou);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(ateQueCanais([&] { return !linhas.isEmpty(); }));
    EXPECT_EQ(linhas[0].bytes, "um");
    EXPECT_TRUE(p.entradaAberta());
    EXPECT_TRUE(p.escreverLinha("pelo stdin"));
    ASSERT_TRUE(ateQueCanais([&] { return erro == "pelo stdin"; })) << erro.constData();
    EXPECT_TRUE(p.rodando());
    EXPECT_EQ(linhas.size(), 1) << "a line with no end yet is not delivered while the child runs";
    p.matar();
    ASSERT_TRUE(terminouAte(terminou));
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[1].bytes, "dois");
    EXPECT_TRUE(linhas[1].semFim);
    EXPECT_FALSE(linhas[1].cortada);
}

TEST(ProcessoCanais, AChildThatDiesMidLineHandsItsPartialLineFlagged) {
    Processo p(pedidoSh(u"printf 'inteira\\nparcial'; kill -9 $$"_s));
    QList<nucleo::Linha> linhas;
    p.lerPorLinhas(CanalDoFilho::Saida, {100, 1000}, [&](const nucleo::Linha& l) { linhas << l; });
    QSignalSpy terminou(&p, &Processo::terminou);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(terminouAte(terminou));
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0].bytes, "inteira");
    EXPECT_FALSE(linhas[0].semFim);
    EXPECT_EQ(linhas[1].bytes, "parcial");
    EXPECT_TRUE(linhas[1].semFim);
    EXPECT_FALSE(p.saiuNormalmente());
    EXPECT_EQ(p.codigoDeSaida(), SIGKILL);
}

TEST(ProcessoCanais, WritesAreRefusedOnceTheInputIsClosedOrTheChildEnded) {
    struct Caso {
        const char* nome;
        QString script;
        bool comEntrada;
        bool fecharAntes;
    };
    const QList<Caso> casos = {
        {"a child that reads its input to its end", u"cat"_s, true, true},
        {"a child that ended by itself", u"exit 4"_s, true, false},
        {"a child whose input was never opened", u"exit 0"_s, false, false},
        {"a child that closed its own input and ended", u"exec 0<&-; exit 0"_s, true, false},
    };
    for (const Caso& c : casos) {
        Processo p(pedidoSh(c.script, c.comEntrada));
        QSignalSpy terminou(&p, &Processo::terminou);
        ASSERT_TRUE(apoio::aguardar(p.iniciar())) << c.nome;
        if (c.fecharAntes) {
            EXPECT_TRUE(p.escreverLinha("eco")) << c.nome;
            p.fecharEntrada();
            EXPECT_FALSE(p.escrever("depois de fechada")) << c.nome;
        }
        ASSERT_TRUE(terminouAte(terminou)) << c.nome;
        EXPECT_FALSE(p.entradaAberta()) << c.nome;
        EXPECT_FALSE(p.escrever("depois do fim")) << c.nome;
        EXPECT_FALSE(p.escreverLinha("depois do fim")) << c.nome;
        p.fecharEntrada();
        p.fecharEntrada();
        if (c.fecharAntes) EXPECT_EQ(p.ler(CanalDoFilho::Saida, 100), "eco\n") << c.nome;
    }
}

TEST(ProcessoCanais, TheKillTakesGrandchildrenInTheGroupAndOnesThatLeftIt) {
    // One grandchild stays in the group; the other leads a session of its own.
    Processo p(pedidoSh(u"sleep 300 & echo $!; setsid sleep 301 & echo $!; wait"_s));
    QList<qint64> netos;
    p.lerPorLinhas(CanalDoFilho::Saida, {100, 1000},
                   [&](const nucleo::Linha& l) { netos << l.bytes.toLongLong(); });
    QSignalSpy terminou(&p, &Processo::terminou);
    ASSERT_TRUE(apoio::aguardar(p.iniciar()));
    ASSERT_TRUE(ateQueCanais([&] { return netos.size() == 2 && p.membrosVivos().size() == 3; }));
    for (const qint64 neto : std::as_const(netos))
        ASSERT_TRUE(nucleo::inicioDoProcesso(neto).has_value());
    p.matar();
    ASSERT_TRUE(terminouAte(terminou));
    EXPECT_FALSE(p.saiuNormalmente());
    EXPECT_TRUE(ateQueCanais([&] {
        return p.membrosVivos().isEmpty() && !nucleo::inicioDoProcesso(netos[0]) &&
               !nucleo::inicioDoProcesso(netos[1]);
    }));
}
