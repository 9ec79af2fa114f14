#pragma once

// The "more options" button of one conversation (the chat header's, a mosaic panel's) and
// the menu it opens: rename, pin, a new chat beside it, sharing, copying the whole
// conversation as text, its checkpoints and pinned messages, and the person's notices.
// Entries whose operation is not offered (no share action, no shared room, no team) stay
// out. Every action runs only while the button is on screen and the local account is the
// one the menu opened for.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QToolButton>
#include <functional>
#include <optional>

class ChatCompartilhado;
class EquipeEstado;
struct SecaoDoMenu;

namespace menu_conversa {

// What decides the entries.
struct CondicoesDoMenu {
    bool temConversa = false;
    bool fixada = false;
    bool comCompartilhar = false;
    bool salaEncontrada = false;
    bool podePararCompartilhar = false;
    bool podeTirarDaEquipe = false;
    bool podeLevarParaEquipe = false;
    bool podeAdicionarPessoas = false;
    bool podeCompartilharComEquipe = false;
    bool comCheckpoints = false;
    bool comFixadas = false;
    bool comAvisos = false;
    int naoLidas = 0;
};
QList<SecaoDoMenu> secoes(const CondicoesDoMenu& c);

// "Mais opções da conversa", with " · Meus avisos (n)" when n ≥ 1 (translated pieces).
QString dica(int naoLidas);

// What the menu acts with; `doSistema` wires the conversation services and their neighbours.
struct AcoesDoMenu {
    std::function<QString()> contaLocal;
    std::function<std::optional<QString>()> contaConectada; // the signed-in account's id
    std::function<qint64()> geracaoDaConta;
    std::function<QCoro::Task<std::optional<Conversation>>(QString)> lerConversa;
    std::function<QCoro::Task<QList<Message>>(QString)> lerMensagens;
    std::function<QCoro::Task<>(QString)> alternarFixada;
    std::function<QCoro::Task<>(QString, QString)> renomear;
    // The side chat: the open conversation's id, a new conversation with that provider and
    // project (never reusing an empty one), reopening, and the mosaic.
    std::function<std::optional<QString>()> conversaAtiva;
    std::function<QCoro::Task<Conversation>(Conversation)> novaAoLado;
    std::function<QCoro::Task<>(QString)> abrirConversa;
    std::function<void(QString)> colocarNoMosaico;
    // Optional: the conversation's checkpoints and pinned messages.
    std::function<void(QWidget*, QString)> checkpoints;
    std::function<void(QWidget*, QString)> fixadas;
    // Optional: the team room record behind a shared conversation, and one room action on it
    // ("parar", "tirar", "levar") run from the menu's button.
    std::function<std::optional<Json>(QString)> salaDaConversa;
    std::function<QCoro::Task<>(QWidget*, QString, Json)> agirNaSala;
    // Optional: whether that room may move into one of the person's active teams ("levar").
    std::function<bool(const Json&)> podeLevarParaEquipe;
    // Optional: sharing a conversation that is not shared yet, with people or a team.
    std::function<bool()> podeAdicionarPessoas;
    std::function<bool()> podeCompartilharComEquipe;
    std::function<QCoro::Task<>(QWidget*, Conversation, bool)> compartilharConversa;

    static AcoesDoMenu doSistema(const SessaoDaConta& sessao = servicos::sessaoDaConta(),
                                 ListaDeConversas& lista = servicos::lista(),
                                 ConversaAberta& aberta = servicos::conversaAberta(),
                                 const Provedores& provedores = servicos::provedores(),
                                 RevisaoDeAlteracoes& revisao = servicos::revisao(),
                                 const Store& store = servicos::store(),
                                 std::function<Db&()> banco = &servicos::db,
                                 AreaTrabalho& area = servicos_ui::areaTrabalho());
    // The same with the room actions of the shared chats `compartilhado` follows and sharing
    // into a room.
    AcoesDoMenu comSalasDe(ChatCompartilhado& compartilhado, EquipeEstado& equipes = servicos::equipeEstado(),
                           const SessaoDaConta& sessao = servicos::sessaoDaConta(),
                           const Provedores& provedores = servicos::provedores()) const;
};

} // namespace menu_conversa

class MenuDaConversa : public QToolButton {
    Q_OBJECT
public:
    struct Dados {
        std::optional<Conversation> conversa;
        std::function<void()> compartilhar;
        std::function<void()> avisos;
        std::function<void()> abrirEmJanela;
        int naoLidas = 0;
    };
    explicit MenuDaConversa(Dados dados,
                            menu_conversa::AcoesDoMenu acoes = menu_conversa::AcoesDoMenu::doSistema(),
                            QWidget* pai = nullptr);
    const Dados& dados() const { return _dados; }
    // What a later open offers (the same conversation in another state, or another one).
    void definirDados(Dados dados);

    // Notes the local owner, the signed-in account and the local-account generation the
    // actions must still find (done by `_abrir`).
    void capturarIdentidadeParaTeste();
    // Runs one chosen value (also for the tests that drive the menu by its values).
    QCoro::Task<> agirParaTeste(QString valor);

private:
    QCoro::Task<> _copiar();
    QCoro::Task<> _renomear();
    QCoro::Task<> _aoLado();
    bool _mesmaConta() const;
    // The room record behind the conversation as the inbox holds it now.
    std::optional<Json> _salaAgora() const;

    Dados _dados;
    menu_conversa::AcoesDoMenu _acoes;
    // The identity captured when the menu opened.
    QString _conta;
    std::optional<QString> _contaConectada;
    qint64 _geracao = 0;

    // Builds, shows and acts on the menu; completes when the chosen action is over.
    QCoro::Task<> _abrir();
};
