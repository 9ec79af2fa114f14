#pragma once

// The inbox team: the "Contas e equipe" sheet the inbox page's "Mais" menu opens (each
// connected inbox with the person's role on it, rename, leave, its people, the bot channels,
// connecting Meta pages, the website chats and the 30-day messages card) and the people panel
// of one inbox (its people with their roles, the role menu, removing, adding a teammate).
//
// Each screen keeps the messaging session it started with: after an account switch it shows
// only the session-ended text and drops every pending answer. Every call goes under
// "/conta/<inbox id>" with the id as one encoded path segment; a role change, a removal or an
// addition goes out only from the person's own choice, and the server checks the role again
// (its refusal reaches the person as a notice). Names from the server are plain text.

#include "core/base/json.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class MensagensEstado;
class QLabel;
class QVBoxLayout;
namespace largura {
class Painel;
}

// What the two screens use, handed down by the inbox page (tests hand their own). Empty
// members take the program's own screens and dialogs.
struct ServicosDaEquipeDaCaixa {
    MensagensEstado* estado = nullptr;
    // The website chats' pages; completes when they close.
    std::function<QCoro::Task<>(QWidget*)> abrirChatsDoSite;
    // The Messenger and Instagram connection; true when an account was connected.
    std::function<QCoro::Task<bool>(QWidget*)> conectarMeta;
    // The rename dialog (the current name in, the typed text out; none: cancelled).
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> pedirNome;
    // The leave confirmation.
    std::function<QCoro::Task<bool>(QWidget*)> confirmarSaida;
    // The candidate chooser: (id, name) pairs in, the chosen id out.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QList<std::pair<QString, QString>>)>
        escolherCandidato;
    // A person's role menu under the anchor: (value, label) pairs in, the chosen value out.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QList<std::pair<QString, QString>>)>
        escolherNoMenu;
    // The people panel over the sheet (tests open it in place); completes when it closes.
    std::function<QCoro::Task<>(QWidget*, std::function<QWidget*()>)> mostrarPainel;
};

namespace equipe_da_caixa {

// The label of a role, in Portuguese: "Dona da caixa", "Administra", "Vê e responde", and
// "Só vê" for "ver" and any other value.
QString rotuloDoPapel(const QString& papel);
// The people button's text, translated: "Compartilhar com a equipe" when "pessoas" is missing
// or under 2, else "{n} pessoas".
QString textoDasPessoas(const ContaMensageiro& caixa);
// The muted details line of an inbox, translated: channel name, "•••• " + hint, role label and,
// for an inbox shared with the person, "de" and the owner's name; joined by " · ".
QString detalhesDaCaixa(const ContaMensageiro& caixa);
// The role menu a person's row offers (value, Portuguese label): none for the owner's row or
// when the person does not manage the inbox; "Administra" only for the owner; "remover" last.
QList<std::pair<QString, QString>> menuDoPapel(const QString& meuPapel, const QString& papelDaPessoa);
bool administra(const QString& papel);

// One inbox-team call: checks the session, adds the helpdesk bridge's device fields for a
// bridged website chat ("Não foi possível salvar" without a device id), then the request under
// "/conta/" + the encoded inbox id + `sufixo`.
QCoro::Task<Json> pedirDaCaixa(MensagensEstado* estado, ContaMensageiro caixa, SessaoDeMensagens sessao,
                               QString metodo, QString sufixo, std::optional<Json> corpo = std::nullopt);

// "Entre na sua conta Lumora para usar Mensagens." with 16 pixels on each side.
QWidget* sessaoEncerrada();
// A dialog's content once its session ended: that text and "Fechar", which closes `painel`
// without a result.
QWidget* dialogoEncerrado(largura::Painel& painel);
// The dialog these screens just opened over `contexto` (the topmost panel, when it is not
// `antes`) follows the session from now on: when `estado` changes and the session is no longer
// current, its content gives way to dialogoEncerrado, so nothing is chosen for another account.
void seguirASessao(largura::Painel* antes, QWidget* contexto, MensagensEstado* estado,
                   SessaoDeMensagens sessao);

// Opens the sheet over `contexto`'s window; completes when it closes.
QCoro::Task<> mostrarContasEEquipe(QWidget* contexto, ServicosDaEquipeDaCaixa servicos);

} // namespace equipe_da_caixa

// The session guard both screens share: the session captured when the screen started, current
// while its account is signed in and nothing switched since.
class SessaoDaEquipe {
public:
    explicit SessaoDaEquipe(SessaoDeMensagens sessao) : _sessao(std::move(sessao)) {}
    bool sessaoAtual() const { return !_sessao.conta().isEmpty() && _sessao.atual(); }
    const SessaoDeMensagens& sessao() const { return _sessao; }

private:
    SessaoDeMensagens _sessao;
};

class ContasEEquipe : public QWidget {
    Q_OBJECT
public:
    ContasEEquipe(ServicosDaEquipeDaCaixa servicos, SessaoDeMensagens sessao, QWidget* pai = nullptr);
    ~ContasEEquipe() override;

    bool sessaoAtual() const { return _guarda.sessaoAtual(); }
    // Rebuilds from the inbox state's live account list.
    void reconstruir();
    QCoro::Task<> renomear(QString caixaId);
    QCoro::Task<> sair(QString caixaId);
    QCoro::Task<> abrirPessoas(QString caixaId);
    QCoro::Task<> abrirChatsDoSite();
    QCoro::Task<> conectarMeta();
    // The 30-day messages card's answer, once loaded.
    const std::optional<Json>& relatorio() const { return _relatorio; }

Q_SIGNALS:
    void reconstruido();

protected:
    // The cards take the theme's colours when built: a new theme builds them again.
    void changeEvent(QEvent* evento) override;

private:
    QCoro::Task<> _recarregarContas();
    QCoro::Task<> _carregarRelatorio();
    std::optional<ContaMensageiro> _caixa(const QString& id) const;
    QWidget* _cartao(const ContaMensageiro& caixa);
    QByteArray _assinatura() const;

    ServicosDaEquipeDaCaixa _servicos;
    SessaoDaEquipe _guarda;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _conteudo = nullptr;
    QPointer<QWidget> _canais;
    QByteArray _assinaturaMostrada;
    std::optional<Json> _relatorio;
    bool _relatorioPedido = false;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};

class PessoasDaCaixa : public QWidget {
    Q_OBJECT
public:
    PessoasDaCaixa(ServicosDaEquipeDaCaixa servicos, ContaMensageiro caixa, SessaoDeMensagens sessao,
                   QWidget* pai = nullptr);
    ~PessoasDaCaixa() override;

    // The session holds and the inbox handed over still has the snapshot's id, channel and
    // helpdesk-bridge status.
    bool caixaAtual() const;
    bool administro() const { return equipe_da_caixa::administra(_meuPapel); }
    bool carregada() const { return _carregada; }
    const QList<Json>& pessoas() const { return _pessoas; }
    const QList<Json>& candidatos() const { return _candidatos; }
    const QString& meuPapel() const { return _meuPapel; }
    const std::optional<QString>& erro() const { return _erro; }

    QCoro::Task<> carregar();
    QCoro::Task<> dar(QString pessoa, QString papel);
    QCoro::Task<> tirar(QString pessoa);
    QCoro::Task<> adicionar();
    // A person's role menu, as its button opens it.
    QCoro::Task<> menuDaPessoa(QString pessoa, QWidget* ancora);

Q_SIGNALS:
    void carregou();

protected:
    void changeEvent(QEvent* evento) override;

private:
    void _reconstruir();
    QWidget* _linha(const Json& pessoa);
    QCoro::Task<> _mudar(QString metodo, QString sufixo, std::optional<Json> corpo);

    ServicosDaEquipeDaCaixa _servicos;
    ContaMensageiro _caixa;
    SessaoDaEquipe _guarda;
    QList<Json> _pessoas;
    QList<Json> _candidatos;
    QString _meuPapel;
    bool _carregada = false;
    std::optional<QString> _erro;
    qint64 _geracao = 0;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _conteudo = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};
