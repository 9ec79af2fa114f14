#include "mensagens/janela/janela_mensagens_transporte.h"

#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {
namespace t = janela_mensagens_transporte;

// A loopback peer: the test writes to `lado` and the reader under test reads `leitor`.
struct ParDeSockets {
    QTcpServer servidor;
    QTcpSocket leitor;
    QPointer<QTcpSocket> lado;
    ParDeSockets() {
        EXPECT_TRUE(servidor.listen(QHostAddress::LocalHost));
        leitor.connectToHost(QHostAddress::LocalHost, servidor.serverPort());
        EXPECT_TRUE(apoio::girarAte([&] {
            if (!lado) lado = servidor.nextPendingConnection();
            return lado && leitor.state() == QAbstractSocket::ConnectedState;
        }));
    }
};

template <typename F> std::string falhaDe(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}
} // namespace

TEST(TransporteJanelaMensagens, ReadsABodyToItsEndUnderTheCeiling) {
    ParDeSockets par;
    auto leitura = t::lerLimitado(&par.leitor, 10, 5'000);
    par.lado->write("01234");
    par.lado->write("56789");
    par.lado->disconnectFromHost();
    EXPECT_EQ(apoio::aguardar(std::move(leitura)), "0123456789");
}

TEST(TransporteJanelaMensagens, StopsAtThePieceThatPassesTheCeiling) {
    ParDeSockets par;
    auto leitura = t::lerLimitado(&par.leitor, 10, 5'000);
    par.lado->write("0123456789A"); // never ends: the size alone decides
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(std::move(leitura)); }), "janela_mensagens_tamanho");
    // A device that holds the whole body already is read at once, and over its ceiling refused.
    QBuffer cheio;
    cheio.setData(QByteArray(11, 'x'));
    cheio.open(QIODevice::ReadOnly);
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(t::lerLimitado(&cheio, 10, 5'000)); }),
              "janela_mensagens_tamanho");
    QBuffer justo;
    justo.setData(QByteArray(10, 'x'));
    justo.open(QIODevice::ReadOnly);
    EXPECT_EQ(apoio::aguardar(t::lerLimitado(&justo, 10, 5'000)), QByteArray(10, 'x'));
}

TEST(TransporteJanelaMensagens, ASlowBodyRunsOutOfTimeAndADeadlineInThePastHasNone) {
    auto& relogio = relogio::RelogioManual::instalar();
    {
        ParDeSockets par;
        auto leitura = t::lerLimitado(&par.leitor, 100, 1'000);
        par.lado->write("lento");
        apoio::girarAte([] { return false; }, 200);
        relogio.avancar(1'000);
        EXPECT_EQ(falhaDe([&] { apoio::aguardar(std::move(leitura)); }),
                  "TimeoutException: janela_mensagens_prazo");
    }
    EXPECT_EQ(t::restante(relogio::agoraMs() + 250), 250);
    EXPECT_EQ(falhaDe([] { t::restante(relogio::agoraMs()); }), "TimeoutException: janela_mensagens_prazo");
    relogio::RelogioManual::desinstalar();
}

TEST(TransporteJanelaMensagens, AStreamThatFailsIsAProtocolError) {
    // A request no server answers: the reply's network error.
    const quint16 livre = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        return s.serverPort();
    }();
    QNetworkAccessManager rede;
    rede.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* r = rede.get(QNetworkRequest(QUrl(u"http://127.0.0.1:%1/pulso"_qs.arg(livre))));
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(t::lerLimitado(r, 100, 5'000)); }), "janela_mensagens_protocolo");
    delete r;
    // A stream destroyed while it is read never passes for a whole body.
    ParDeSockets par;
    auto leitura = t::lerLimitado(&par.leitor, 100, 5'000);
    par.lado->write("meio");
    apoio::girarAte([] { return false; }, 200);
    auto* outro = new QTcpSocket;
    outro->connectToHost(QHostAddress::LocalHost, par.servidor.serverPort());
    apoio::girarAte([&] { return outro->state() == QAbstractSocket::ConnectedState; }, 2'000);
    auto outra = t::lerLimitado(outro, 100, 5'000);
    delete outro;
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(std::move(outra)); }), "janela_mensagens_protocolo");
    par.lado->disconnectFromHost();
    EXPECT_EQ(apoio::aguardar(std::move(leitura)), "meio");
}
