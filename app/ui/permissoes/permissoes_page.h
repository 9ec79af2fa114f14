#pragma once

// The permission prompt: the one place where a person answers the AI permissions, and
// the permissions page, where each door is set by hand. A plain
// capacity prompt offers "Recusar", "Sempre este comando" and "Executar uma vez"; a
// confirmation of a sensitive action, a network approval for a task and a file change
// offer only the once-only answers. The dialog closes itself with no when the turn that
// asked is cancelled.

#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SinalDeFim;

class DialogoDeAutorizacao : public QDialog {
    Q_OBJECT
public:
    enum class Tipo { comum, confirmacao, rede, umaVez };
    enum class Resposta { recusar, sempre, umaVez };

    // Shows `pedido.pedido` whole; its kind comes from `pedido.tipo`, never from its text.
    DialogoDeAutorizacao(Capacidade capacidade, const PedidoDeAutorizacao& pedido, bool somenteUmaVez,
                         QWidget* pai = nullptr);

    Tipo tipo() const { return _tipo; }
    Resposta resposta() const { return _resposta; }
    QPushButton* botaoRecusar() const { return _recusar; }
    // None unless the prompt is a plain capacity prompt.
    QPushButton* botaoSempre() const { return _sempre; }
    QPushButton* botaoExecutar() const { return _executar; }

    static Tipo tipoDoPedido(const PedidoDeAutorizacao& pedido, bool somenteUmaVez);

private:
    void responder(Resposta resposta);

    Tipo _tipo;
    Resposta _resposta = Resposta::recusar;
    QPushButton* _recusar = nullptr;
    QPushButton* _sempre = nullptr;
    QPushButton* _executar = nullptr;
};

namespace permissoes_page {

// Shows the prompt over `pai` and answers whether the person allowed it. "Sempre este
// comando" remembers the request for the door before answering yes. The zone's edit
// check runs before and after; `cancelamento` (may be none) closes the dialog with no. What is
// remembered goes to `permissoes`.
QCoro::Task<bool> pedirAutorizacao(QWidget* pai, Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido,
                                   std::shared_ptr<SinalDeFim> cancelamento, bool somenteUmaVez,
                                   Permissoes& permissoes = servicos::permissoes());

// Opens the permissions page: in the main layout beside the rail when it hosts screens,
// else as a page of its own ("permissoes", under the settings destination); asked from inside
// a panel over the window (the SSH terminal's), in a panel above that one. The settings hub,
// the approval chip's "Ajuste fino" and a blocked terminal's notice all open it here.
void abrirPagina(QWidget* contexto);

} // namespace permissoes_page

// Each door of the AI permissions with its level ("Bloquear", "Perguntar", "Liberar") for the
// scope it names, changed at once and kept in step with the rules, and the default destination
// of page tests.
class PermissoesPage : public QWidget {
    Q_OBJECT
public:
    // The doors shown and set are those of `permissoes`; the previews' default destination is
    // read and kept through `previa`.
    explicit PermissoesPage(QWidget* pai = nullptr, Permissoes& permissoes = servicos::permissoes(),
                            AnfitriaoDaPrevia& previa = servicos::anfitriaoDaPrevia());
    QComboBox* seletorDe(Capacidade capacidade) const;
    // The default destination of page tests ("destino-previa").
    QComboBox* seletorDoDestino() const { return _destino; }
    // Whose rules the doors edit ("escopo-das-permissoes"): the project current when the page
    // opened, or everything else; the page names it and the person may switch.
    QComboBox* seletorDoEscopo() const { return _escopo; }

private:
    void _atualizar();
    Zona _zona() const { return _permissoes.zonaDoEscopo(_projetoDoEscopo); }
    Permissoes& _permissoes;
    AnfitriaoDaPrevia& _previa;
    QString _projetoDoEscopo;
    QComboBox* _escopo = nullptr;
    QList<std::pair<Capacidade, QComboBox*>> _seletores;
    QComboBox* _destino = nullptr;
};
