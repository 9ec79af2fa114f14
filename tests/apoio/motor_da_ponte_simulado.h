#pragma once

// A stand-in of the local inference engine's chat route for the bridge's tests: POST
// "/v1/chat/completions" with its key answers an event stream of the scripted pieces (one
// every `intervaloMs`), a plain answer of the scripted status, or holds the answer until
// `soltar` is called. Every request body is kept.

#include "core/base/json.h"
#include "core/rede/servidor_http.h"
#include "ia_local/ia_local.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace apoio {

class MotorDaPonteSimulado {
public:
    MotorDaPonteSimulado() {
        _servidor.rotaPadrao(
            [this](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
                if (p.cabecalho("authorization") != "Bearer chave-do-motor") return r->responder(401, "{}");
                corpos << json::tentarLer(p.corpo).value_or(Json());
                if (segurar) {
                    presas << QPointer<servidor_http::RespostaDoServidorHttp>(r);
                    return;
                }
                if (status != 200 || !fluxo) return r->responder(status, corpoSimples);
                r->iniciarEventos(200);
                _enviar(QPointer<servidor_http::RespostaDoServidorHttp>(r), 0);
            });
        _servidor.ouvir(QHostAddress::LocalHost, 0);
    }

    MotorParaPonte visao(const QString& estado = QStringLiteral("ligado")) const {
        MotorParaPonte m;
        m.estado = estado;
        if (estado == u"ligado")
            m.endereco = u"http://127.0.0.1:" + QString::number(_servidor.porta()) + u"/v1";
        m.chave = QStringLiteral("chave-do-motor");
        m.apelido = QStringLiteral("modelo-local");
        return m;
    }

    // Ends every held answer with the scripted stream.
    void soltar() {
        segurar = false;
        for (const auto& r : std::exchange(presas, {}))
            if (r) {
                r->iniciarEventos(200);
                _enviar(r, 0);
            }
    }

    QList<Json> corpos;
    QList<QByteArray> pedacos{"data: {\"choices\":[{\"delta\":{\"content\":\"Olá\"}}]}\n\n",
                              "data: {\"choices\":[{\"delta\":{\"content\":\", mundo\"}}]}\n\n",
                              "data: [DONE]\n\n"};
    int intervaloMs = 0;
    int status = 200;
    bool fluxo = true;
    QByteArray corpoSimples = R"({"error":{"message":"pedido ruim"}})";
    bool segurar = false;
    QList<QPointer<servidor_http::RespostaDoServidorHttp>> presas;

private:
    void _enviar(QPointer<servidor_http::RespostaDoServidorHttp> r, int i) {
        if (!r) return;
        if (i >= pedacos.size()) return r->terminar();
        r->escrever(pedacos[i]);
        QTimer::singleShot(intervaloMs, r, [this, r, i] { _enviar(r, i + 1); });
    }

    servidor_http::ServidorHttp _servidor;
};

} // namespace apoio
