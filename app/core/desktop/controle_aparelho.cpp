/*
 * Turns each request into one call on the native method channel and evens out the result: a reply
 * that is not an object becomes an empty one, and a channel error becomes ErroDeEstado.
 */
#include "core/desktop/controle_aparelho.h"

#include "core/base/erros.h"
#include "plataforma/canal_de_metodos.h"

namespace {

CanalDeMetodos& canal() {
    return CanalDeMetodos::de(QStringLiteral("parlatro.zu/controle_aparelho"));
}

// Every key as text: JSON objects already have text keys; anything else is no reply.
Json comoMapa(const Json& resposta) {
    return resposta.is_object() ? resposta : Json::object();
}

QCoro::Task<Json> chamar(QString metodo, Json argumentos, QString semMensagem) {
    try {
        const Json r = co_await canal().invocar(metodo, std::move(argumentos));
        co_return comoMapa(r);
    } catch (const ErroDoCanal& e) {
        // A channel without a handler gets its own fixed text; other errors keep the channel's
        // message, and semMensagem fills in when that is empty.
        if (e.tipo() == ErroDoCanal::Tipo::semManipulador)
            throw ErroDeEstado(QStringLiteral("A integração nativa de controle não foi carregada."));
        throw ErroDeEstado(e.mensagem().isEmpty() ? semMensagem : e.mensagem());
    }
}

} // namespace

QCoro::Task<Json> ControleAparelho::agir(QString acao, Json argumentos) {
    Json pedido = argumentos.is_object() ? argumentos : Json::object();
    // Set after the arguments are copied, so an "acao" key among them gives way to the parameter.
    pedido["acao"] = json::js(acao);
    co_return co_await chamar(QStringLiteral("agir"), std::move(pedido),
                              QStringLiteral("A ação foi recusada pelo aparelho."));
}

QCoro::Task<Json> ControleAparelho::observar() {
    co_return co_await chamar(QStringLiteral("observar"), Json(),
                              QStringLiteral("Controle do aparelho indisponível."));
}
