#pragma once

// Shared pieces of the conversation list's tests: the central state's list over a real
// database file and settings store, the local owner "eu", grouping by project, stored
// conversations with messages, and (ListaComConta) the account stand-in with the sync
// provider "p1".

#include "apoio/conta_simulada.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/conta/dono_local.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"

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
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(QStringLiteral("eu"))));
        lista().definirAgrupamentoParaTeste(models::Agrupamento::projeto);
    }

    static ListaDeConversas& lista() { return estado().lista(); }
    // Stores a listable conversation (one message unless told otherwise).
    static Conversation guardar(const QString& id, const Guardar& g = {}) {
        Conversation c = conversa(id);
        c.title = g.titulo.isEmpty() ? id : g.titulo;
        c.projeto = g.projeto;
        c.pinned = g.fixada;
        c.conta = g.conta;
        if (g.em) c.updatedAt = c.createdAt = g.em;
        aguardar(servicos::db().upsertConversation(c));
        for (int i = 0; i < g.mensagens; ++i)
            aguardar(servicos::db().upsertMessage(usuario(id, u"olá "_qs + id, c.createdAt + i)));
        return c;
    }
    static QStringList ids() {
        QStringList r;
        for (const Conversation& c : lista().conversas())
            r << c.id;
        return r;
    }
    // The rows as text: "#key(count)" for a header ("+" when collapsed), the id for a conversation.
    static QStringList linhas() {
        QStringList t;
        for (const models::LinhaDaLista& l : lista().linhas()) {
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
    // The server holds its workspace answer (the record as it stands when asked) until the
    // gate opens; once open, every later one is answered at once.
    std::shared_ptr<apoio::Comporta> reterEspaco() {
        auto comporta = std::make_shared<apoio::Comporta>();
        conta.servidor.roteirizar("GET", u"/v1/zu/espaco"_qs, [this, comporta](const apoio::PedidoGravado&) {
            apoio::Roteiro r;
            r.pedacos = {{0, json::bytes(conta.espaco), comporta}};
            return r;
        });
        return comporta;
    }
    apoio::ContaSimulada conta;
};

// The list's neighbours as plain fields a test sets: the local owner, the open conversation,
// the workspace's folders, live sessions and queues. These tests never reach the mirror.
class VizinhosDeTeste : public AnfitriaoDaLista {
public:
    QString dono = QStringLiteral("eu");
    QString idDaContaAtual;
    std::optional<ProviderProfile> perfilDeSync;
    std::optional<Conversation> aberta;
    QHash<QString, QString> pastasNoEspaco;
    QHash<QString, std::shared_ptr<SessaoDeConversa>> vivas;
    QSet<QString> filasAndando;
    std::optional<QString> erroDeSincronia;
    int espacosSincronizados = 0;

    QString contaDasConversas() const override { return dono; }
    QString idDaConta() const override { return idDaContaAtual; }
    QString normalizarDono(const QString& conta) const override { return app_state::normalizarDono(conta); }
    bool pertenceAoDono(const QString& conta, const QString& d) const override {
        return app_state::pertenceAoDono(conta, d);
    }
    QList<ProviderProfile> provedores() const override {
        return perfilDeSync ? QList<ProviderProfile>{*perfilDeSync} : QList<ProviderProfile>{};
    }
    std::optional<ProviderProfile> provedorDaSincronia() const override { return perfilDeSync; }
    std::optional<ProviderProfile> provedorAtivo() const override { return perfilDeSync; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(); }
    std::optional<ProviderProfile> provedorDaConversa(const std::optional<Conversation>&) const override {
        return std::nullopt;
    }
    EspelhoDaConta& espelho() override { throw std::logic_error("no mirror beside the list alone"); }
    QCoro::Task<> sincronizarEspaco() override {
        ++espacosSincronizados;
        co_return;
    }
    QString projetoNoEspaco(const QString& conversaId) const override {
        return pastasNoEspaco.value(conversaId);
    }
    void definirErroDeSincronia(QString erro) override { erroDeSincronia = std::move(erro); }
    const std::optional<Conversation>& conversaAberta() const override { return aberta; }
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        if (aberta && aberta->id == id) mudar(*aberta);
    }
    // The list keeps no open messages.
    void substituirMensagemAberta(const Message&) override {}
    void pararConversaAberta() override {}
    void fecharConversaAberta() override { aberta.reset(); }
    const QHash<QString, std::shared_ptr<SessaoDeConversa>>& sessoes() const override { return vivas; }
    std::shared_ptr<SessaoDeConversa> tirarSessao(const QString& conversaId) override {
        return vivas.take(conversaId);
    }
    void encerrarFerramentasSemEsperar(const std::shared_ptr<SessaoDeConversa>&) override {}
    void cancelarTemporizadoresDaSessao(const std::shared_ptr<SessaoDeConversa>&) override {}
    bool filaAndando(const QString& conversaId) const override { return filasAndando.contains(conversaId); }
    void esquecerFila(const QString& conversaId) override { filasAndando.remove(conversaId); }
};

// A list of its own beside the central state's, its neighbours stood in by VizinhosDeTeste,
// over the same database and settings store.
class ListaSozinha : public ListaTeste {
public:
    VizinhosDeTeste vizinhos;
    ListaDeConversas propria{vizinhos};
};

} // namespace lista_teste
