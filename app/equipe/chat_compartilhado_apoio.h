#pragma once

// What the shared-chat engine's sources share: the local id prefixes, the JSON readers of room
// answers and the context a piece of room work started under.

#include "core/base/json.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/registros/models.h"
#include "data/store.h"
#include "equipe/chat_compartilhado.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace chat_compartilhado_apoio {

inline constexpr QStringView kPrefixoDaSala = u"sala_";
inline constexpr QStringView kPrefixoDaCopia = u"eq_";

// The account, its settings store and local generation, and (for work about one room) the
// room's epoch a piece of room work started under: nothing is written once one of them changed.
// `loja` answers the store of the moment; the one the work started under is only compared with
// it, never read again, as it may be gone (a test opens a new store under the engine).
class ContaDaSala {
public:
    explicit ContaDaSala(std::function<Store&()> loja, const ChatCompartilhado* chat = nullptr,
                         QString sala = {})
        : _loja(std::move(loja)), _daCaptura(&_loja()), _captura(_contexto.capturar()),
          _geracao(_daCaptura->geracaoContaLocal()), _chat(chat), _sala(std::move(sala)),
          _epoca(chat && !_sala.isEmpty() ? chat->_epocaDaSala(_sala) : 0) {}
    bool assinada() const { return !_captura.idDaConta.isEmpty(); }
    bool mesma() const {
        if (!_contexto.atual(_captura)) return false;
        const Store& agora = _loja();
        if (&agora != _daCaptura || agora.geracaoContaLocal() != _geracao) return false;
        if (_sala.isEmpty()) return true;
        return _chat && _chat->_epocaDaSala(_sala) == _epoca;
    }
    const QString& conta() const { return _captura.idDaConta; }
    const QString& provedor() const { return _captura.idDoProvedor; }
    qint64 geracao() const { return _geracao; }

private:
    std::function<Store&()> _loja;
    const Store* _daCaptura;
    ContextoDaContaApi _contexto;
    ContextoDaContaApi::Captura _captura;
    qint64 _geracao;
    QPointer<const ChatCompartilhado> _chat;
    QString _sala;
    qint64 _epoca;
};

inline QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

inline qint64 inteiroDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_number() ? v->get<qint64>() : 0;
}

inline bool verdadeiro(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_boolean() && v->get<bool>();
}

inline bool falso(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_boolean() && !v->get<bool>();
}

inline Json autorDe(const Message& m) {
    const std::optional<AutorDaMensagem> a = m.autor();
    return a && a->mapa().is_object() ? a->mapa() : Json::object();
}

} // namespace chat_compartilhado_apoio
