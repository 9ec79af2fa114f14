#pragma once

// An executor of the "lumora.executor.v1" protocol on loopback for tests: every call is one POST
// to "/exec" whose body names its method; each method answers what the test set (by default a
// success with an empty result). Its credentials come from `segredos`, by vault reference.

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"
#include "core/tarefas/executor_externo.h"

#include <QMap>
#include <QStringList>
#include <functional>

namespace apoio {

using namespace Qt::StringLiterals;

// The answer envelope of a successful call.
inline Json sucesso(const Json& resultado) {
    return Json{{"protocol", executor_externo::kProtocolo}, {"ok", true}, {"result", resultado}};
}

class ExecutorNoLoopback {
public:
    ExecutorNoLoopback() {
        servidor.roteirizar("POST", u"/exec"_s, [this](const apoio::PedidoGravado& p) {
            const Json corpo = json::ler(p.corpo);
            const QString metodo = json::qs(corpo.value("method", Json()));
            chamadas.append(metodo);
            corpos.append(corpo);
            if (const auto gerar = respostas.value(metodo)) return gerar(corpo);
            return apoio::Roteiro::json(200, json::bytes(sucesso(Json::object())));
        });
    }
    ConfiguracaoExecutorExterno configuracao(const QString& id = u"ci-1"_s, bool rede = false) const {
        ConfiguracaoExecutorExterno c;
        c.id = id;
        c.name = u"CI"_s;
        c.endpoint = QUrl(servidor.url() + u"/exec"_s);
        c.vaultReference = u"ci"_s;
        c.networkAllowed = rede;
        return c;
    }
    TransporteExecutorExterno transporte() {
        return executor_externo::transporteHttpExecutorExterno(
            [this](QString referencia) -> QCoro::Task<std::optional<QString>> {
                co_return segredos.contains(referencia) ? std::optional<QString>(segredos.value(referencia))
                                                        : std::nullopt;
            });
    }
    ClienteExecutorExterno cliente(const ConfiguracaoExecutorExterno& c) {
        return ClienteExecutorExterno(c, transporte());
    }
    void responder(const QString& metodo, const Json& resposta, int status = 200) {
        respostas[metodo] = [resposta, status](const Json&) {
            return apoio::Roteiro::json(status, json::bytes(resposta));
        };
    }
    int quantas(const QString& metodo) const { return int(chamadas.count(metodo)); }

    apoio::ServidorSimulado servidor;
    QMap<QString, std::function<apoio::Roteiro(const Json&)>> respostas;
    QStringList chamadas;
    QList<Json> corpos;
    QMap<QString, QString> segredos{{u"ci"_s, u" segredo-do-ci "_s}};
};

} // namespace apoio
