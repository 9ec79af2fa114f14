#pragma once

// The archived conversations of the current local account: loaded at start, loaded again
// whenever the account or the set of archived ids changes, with a spinner while the
// request runs, a retry after a failed one, and one row per conversation that opens it
// or takes it out of the archive.

#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QToolButton;

class ConversasArquivadasPage : public QWidget {
    Q_OBJECT
public:
    // `sessao` gives the local owner, `lista` takes conversations out of the archive (and
    // announces archive changes), `aberta` opens them; `loja` holds the archived ids and `banco`
    // the conversations (both asked for at each read), and `avisos` repaints the rows with the
    // theme.
    explicit ConversasArquivadasPage(const SessaoDaConta& sessao = servicos::sessaoDaConta(),
                                     ListaDeConversas& lista = servicos::lista(),
                                     ConversaAberta& aberta = servicos::conversaAberta(),
                                     QWidget* pai = nullptr, std::function<Store&()> loja = &servicos::store,
                                     std::function<Db&()> banco = &servicos::db,
                                     tema::Avisos& avisos = servicos_ui::avisos());

    // Every change of the account session or the list: reloads only when the account or
    // the archived ids changed, and only while the page is on screen.
    void mudouParaTeste();

    // What the page shows now.
    enum class Estado { carregando, falhou, vazia, lista };
    Estado estado() const { return _estado; }
    const QList<Conversation>& conversas() const { return _conversas; }
    // The owner key and archived ids of the last load.
    const QString& contaCapturada() const { return _conta; }
    const QSet<QString>& idsCapturados() const { return _ids; }
    // Times a load started (an empty archive counts, though it reads nothing).
    int carregamentos() const { return _carregamentos; }

    // A row's actions, as its buttons and menu call them.
    void abrir(const QString& conversaId);
    void desarquivar(const QString& conversaId);

Q_SIGNALS:
    // The conversation is open in the chat: whoever shows the page closes it.
    void pediuFechar();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _mostrar(Estado estado);
    void _montarLinhas();
    QWidget* _linha(const Conversation& conversa);

    const SessaoDaConta& _sessao;
    ListaDeConversas& _lista;
    ConversaAberta& _aberta;
    std::function<Store&()> _loja;
    std::function<Db&()> _banco;
    tema::Avisos& _avisos;
    QString _conta;
    QSet<QString> _ids;
    QList<Conversation> _conversas;
    quint64 _geracao = 0;
    int _carregamentos = 0;
    Estado _estado = Estado::carregando;

    QStackedWidget* _pilha = nullptr;
    QVBoxLayout* _linhas = nullptr;
    QToolButton* _tentarDeNovo = nullptr;

    // Loads the captured account's archived conversations again.
    void _carregar();
};
