#pragma once

// The page on which the owner of the inboxes sets up the AI attendant: the agents, and how the
// AI acts on each inbox and as the default for the owner's inboxes (each card opens the mode
// editor; what it hands back is saved through the attendant state, which reloads). It takes
// the attendant state and the inbox's accounts through its services.

#include "core/base/json.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensagens_api.h"
#include "ui/mensagens/atendente_modo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class AtendenteEstado;
class ContadorDeNaoLidas;
class RelatorioDeMensagens;
class QTabWidget;
class QVBoxLayout;

struct ServicosDoAtendente {
    AtendenteEstado* estado = nullptr;
    std::function<SessaoDeMensagens()> sessao;
    // The connected channel accounts, in the inbox's order, and their channel kinds.
    std::function<QList<ContaMensageiro>()> contas;
    std::function<QStringList()> canais;
    // The conversations of one account from the local store, most recent first.
    std::function<QCoro::Task<QList<EditorDeModo::ConversaOferecida>>(QString conta)> conversas;
    // Calls `f` on every change of the inbox while `contexto` lives.
    std::function<void(QObject* contexto, std::function<void()> f)> aoMudar;
    // The proposed learnings of the connected accounts from the local store, newest first
    // (empty when the store is not open).
    std::function<QCoro::Task<QList<Json>>()> propostos;
    // The agent editor's file picker (the system's when empty).
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> escolherArquivo;
};

namespace atendente_page {
// The scope summary of a mode card ("só 2 conversas, só contatos novos, …"); empty when the
// scope is not a map.
QString resumoDoEscopo(const Json& escopo);
} // namespace atendente_page

class AtendentePage : public QWidget {
    Q_OBJECT
public:
    explicit AtendentePage(ServicosDoAtendente servicos, QWidget* pai = nullptr);

    // The mode editor for one inbox (an account id) or for the default (none); what it hands
    // back is saved. A failure shows its sentence as a notice.
    QCoro::Task<> editarModo(std::optional<QString> conta);
    // The agent editor for one agent, or for a new one; the state reloads when it closes.
    QCoro::Task<> abrirAgente(std::optional<Json> agente);
    // Reads the proposed learnings again.
    QCoro::Task<> lerPropostos();
    // The approval dialog of a proposal, then the approval with the text as revised.
    QCoro::Task<> aprovar(Json proposta);
    QCoro::Task<> descartar(Json proposta);
    // The dialog of an approved learning: "Salvar" PATCHes its text, "Apagar" deletes it.
    QCoro::Task<> editarAprovado(Json agente, Json aprendizado);
    const QList<Json>& propostos() const { return _propostos; }
    RelatorioDeMensagens* relatorio() const { return _relatorio; }

Q_SIGNALS:
    void fechar();

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _redesenhar();
    void _redesenharAprendizados();
    bool _podeAprovar(const Json& proposta) const;
    QWidget* _cartaoDeModo(const QString& chave, const QString& titulo, const QString& prefixo,
                           const std::optional<Json>& config, bool editavel, bool padraoDaCaixa,
                           std::function<void()> tocar);

    ServicosDoAtendente _s;
    QTabWidget* _abas = nullptr;
    QVBoxLayout* _agentes = nullptr;
    QVBoxLayout* _caixas = nullptr;
    QVBoxLayout* _aprendizados = nullptr;
    QList<Json> _propostos;
    ContadorDeNaoLidas* _contador = nullptr;
    RelatorioDeMensagens* _relatorio = nullptr;
    // Raised by every reading of the proposals: only the latest one is kept.
    qint64 _leitura = 0;
};
