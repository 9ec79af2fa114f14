#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "mensagens/janela/cliente_janela_mensagens.h"
#include "mensagens/janela/servidor_janela_mensagens.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kPedaco = 65'536;

// Both ends of a window in one process, as a test can hold them: the main process's server
// with a relay that keeps the upload and answers media, and the window's client.
struct Par {
    QByteArray recebido;
    QByteArray midia;
    std::unique_ptr<ServidorJanelaMensagens> servidor;
    std::unique_ptr<ClienteJanelaMensagens> cliente;

    Par() {
        servidor = apoio::aguardar(
            ServidorJanelaMensagens::abrir([] { return true; }, [] { return false; },
                                           [this](ComandoJanelaMensagens c, Json a) -> QCoro::Task<Json> {
                                               return executar(c, std::move(a));
                                           }));
        cliente = std::make_unique<ClienteJanelaMensagens>(servidor->configuracao());
    }

    QCoro::Task<Json> executar(ComandoJanelaMensagens c, Json a) {
        if (c == ComandoJanelaMensagens::anexoParte) {
            recebido +=
                QByteArray::fromBase64(QByteArray::fromStdString(a["bytesBase64"].get<std::string>()));
            co_return Json::object();
        }
        // A reply near the largest a frame may carry.
        co_return Json{{"bytesBase64", midia.toBase64().toStdString()}};
    }
};

QCoro::Task<bool> enviar(ClienteJanelaMensagens& cliente, const QByteArray& anexo) {
    for (qsizetype i = 0; i * kPedaco < anexo.size(); ++i) {
        const Json a{{"uploadcap", "cap_1"},
                     {"indice", i},
                     {"bytesBase64", anexo.mid(i * kPedaco, kPedaco).toBase64().toStdString()}};
        const RespostaJanelaMensagens r = co_await cliente.executar(ComandoJanelaMensagens::anexoParte, a);
        if (r.estado() != EstadoRespostaJanelaMensagens::ok) co_return false;
    }
    co_return true;
}

} // namespace

// The window's commands pass through the main process's interface thread: no request, chunk or
// answer may hold it long, or every other window and the main window stall with it.
TEST(JanelaMensagensSemTravar, AttachmentChunksAndLargeAnswersNeverHoldTheInterfaceThread) {
    Par par;
    QByteArray anexo(kPedaco * 32, '\0');
    for (qsizetype i = 0; i < anexo.size(); ++i)
        anexo[i] = char(i * 131 % 251);
    {
        apoio::VigiaDaInterface vigia;
        EXPECT_TRUE(apoio::aguardar(enviar(*par.cliente, anexo)));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    EXPECT_EQ(par.recebido, anexo);

    {
        par.midia = QByteArray(700'000, 'z'); // about 930 KB of base64 in one answer
        apoio::VigiaDaInterface vigia;
        const RespostaJanelaMensagens r = apoio::aguardar(par.cliente->executar(
            ComandoJanelaMensagens::obterMidia, Json{{"mensagemId", "m1"}, {"inicio", 0}, {"limite", 1}}));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
        ASSERT_EQ(r.estado(), EstadoRespostaJanelaMensagens::ok);
        EXPECT_EQ(
            QByteArray::fromBase64(QByteArray::fromStdString((*r.dados())["bytesBase64"].get<std::string>())),
            par.midia);
    }

    // A request frame near the largest the server reads (about 250 KB of text), sent as the
    // window's bytes, so that only the main process's share of the work is watched.
    {
        const Json texto{{"texto", json::js(QString(65'536, u'é'))},
                         {"sugestao", json::js(QString(60'000, u'é'))}};
        const QByteArray corpo = janela_mensagens_protocolo::bytesCanonicos(
            PedidoJanelaMensagens(texto, ComandoJanelaMensagens::enviarTexto, par.cliente->ultimaSeq() + 1)
                .paraJson());
        const QByteArray pedido =
            "POST /comando HTTP/1.1\r\nHost: 127.0.0.1:" +
            QByteArray::number(par.servidor->configuracao().porta()) + "\r\nAuthorization: Bearer " +
            par.servidor->configuracao().token().toLatin1() +
            "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(corpo.size()) +
            "\r\n\r\n" + corpo;
        apoio::VigiaDaInterface vigia;
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(par.servidor->configuracao().porta()));
        s.write(pedido);
        QByteArray resposta;
        ASSERT_TRUE(apoio::girarAte([&] {
            resposta += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        }));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
        EXPECT_TRUE(resposta.startsWith("HTTP/1.1 202")) << resposta.left(200).toStdString();
    }
}
