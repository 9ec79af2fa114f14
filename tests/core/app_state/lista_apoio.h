#pragma once

// Shared pieces of the conversation list's tests: a real database file and settings
// store, the local owner "eu", grouping by project, stored conversations with messages,
// and (ListaComConta) the account stand-in with the sync provider "p1".

#include "apoio/conta_simulada.h"
#include "core/app_state/estado_apoio.h"

#include <QSignalSpy>

namespace lista_teste {

using namespace estado_teste;

struct Guardar {
    QString projeto;
    qint64 em = 0; // updated_at; 0: now
    bool fixada = false;
    QString conta = QStringLiteral("eu");
    int mensagens = 1;
    QString titulo; // empty: the id
};

class ListaTeste : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ASSERT_TRUE(aguardar(Store::instance().setContaLocal(QStringLiteral("eu"))));
        estado().agrupamento = models::Agrupamento::projeto;
    }

    // Stores a listable conversation (one message unless told otherwise).
    static Conversation guardar(const QString& id, const Guardar& g = {}) {
        Conversation c = conversa(id);
        c.title = g.titulo.isEmpty() ? id : g.titulo;
        c.projeto = g.projeto;
        c.pinned = g.fixada;
        c.conta = g.conta;
        if (g.em) c.updatedAt = c.createdAt = g.em;
        aguardar(Db::instance().upsertConversation(c));
        for (int i = 0; i < g.mensagens; ++i)
            aguardar(Db::instance().upsertMessage(usuario(id, u"olá "_qs + id, c.createdAt + i)));
        return c;
    }
    static QStringList ids() {
        QStringList r;
        for (const Conversation& c : estado().conversas)
            r << c.id;
        return r;
    }
    // The rows as text: "#key(count)" for a header ("+" when collapsed), the id for a conversation.
    static QStringList linhas() {
        QStringList t;
        for (const models::LinhaDaLista& l : estado().linhas) {
            if (const auto* c = std::get_if<models::CabecalhoDeGrupo>(&l))
                t << QStringLiteral("#%1(%2)%3")
                         .arg(c->chave)
                         .arg(c->quantidade)
                         .arg(c->recolhido ? u"+"_qs : QString());
            else
                t << std::get<models::LinhaDeConversa>(l).conversa.id;
        }
        return t;
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    static qint64 agoraSeg() { return relogio::agoraMs() / 1000; }
};

// The account stand-in and the sync provider "p1" (key "chave-1"), no account loaded.
class ListaComConta : public ListaTeste {
public:
    void SetUp() override {
        ListaTeste::SetUp();
        ProviderProfile p = perfil(QStringLiteral("p1"));
        p.baseUrl = conta.base();
        p.zuSync = true;
        estado().provedores().definirProvedores({p});
        cofre->itens.insert(QStringLiteral("apikey_p1"), QStringLiteral("chave-1"));
    }
    // Requests that reached "/v1/zu" + `caminho` with that method.
    int pedidos(const QByteArray& metodo, const QString& caminho) const {
        return conta.pedidos(metodo, u"/v1/zu"_qs + caminho);
    }
    int pedidosAoServidor() const { return int(conta.servidor.pedidos().size()); }
    apoio::ContaSimulada conta;
};

} // namespace lista_teste
