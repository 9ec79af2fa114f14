#pragma once

// The pieces of the MCP list: a configured server's row (its state, switch and menu), a store
// item's card and the store item's details. The page decides what each action does; these only
// draw and say what was asked.

#include "core/mcp/mcp.h"
#include "core/mcp/mcp_loja.h"

#include <QDialog>
#include <QFrame>
#include <functional>
#include <optional>

class QAbstractButton;
class QToolButton;

namespace linhas_mcp {

// What a server's row reads.
struct DadosDaLinha {
    ServidorMcp servidor;
    // None when the page cannot tell: the switch alone then says on or off.
    std::optional<EstadoMcp> estado;
    QString erro;
    qsizetype ferramentas = 0;
    // The catalogue's skills this server serves.
    qsizetype opcionais = 0;
    // The store's item of the same slug, when the store answered.
    std::optional<ItemDaLojaMcp> item;
    bool atualizacao = false;
};

enum class CorDaSituacao { apagada, ambar, verde, erro };

struct Subtitulo {
    QString texto;
    CorDaSituacao cor = CorDaSituacao::apagada;
};

// The row's one line under the name: exclusive use, the state (or the update on offer), the
// tool count (once: a ready server's state is its count) and the optional resources, in the
// state's colour.
Subtitulo subtituloDaLinha(const DadosDaLinha& dados);
// The state's own colour (amber, green, the error colour or muted).
CorDaSituacao corDoEstado(EstadoMcp estado);
QColor corDe(CorDaSituacao cor);

// The row menu's entries, in order: value and text.
struct EntradaDoMenu {
    QString valor;
    QString texto;
};
QList<EntradaDoMenu> entradasDoMenu(const DadosDaLinha& dados);

// "Configurar" for an item that needs setting up, else "Instalar" for a command, else "Conectar".
QString rotuloDaAcao(const ItemDaLojaMcp& item);

// What a store card shows besides its name.
struct AparenciaDoCartao {
    QString subtitulo;
    // With an action: its label. Without one: the icon ("info" or "relogio") and its tooltip.
    QString icone;
    QString dica;
};
// `motivo`: why the page gives no action (empty when it gives one, or when the item is simply
// not available yet).
AparenciaDoCartao aparenciaDoCartao(const ItemDaLojaMcp& item, bool comAcao, const QString& motivo);

// "Revisado por <revisor>", then " · <data>" when there is one.
QString linhaDaRevisao(const ItemDaLojaMcp& item);

} // namespace linhas_mcp

// One configured server: the square with its kind and state dot, name, subtitle, the update
// button, the switch and "Mais opções". A tap elsewhere on the row opens its sheet.
class LinhaDoServidorMcp : public QFrame {
    Q_OBJECT
public:
    // `comChave`: the switch is offered at all (the page may have no way to switch).
    LinhaDoServidorMcp(linhas_mcp::DadosDaLinha dados, bool comChave, QWidget* pai = nullptr);
    const linhas_mcp::DadosDaLinha& dados() const { return _d; }
    QToolButton* botaoDoMenu() const { return _mais; }

Q_SIGNALS:
    void abrir();
    // A menu entry's value ("ver", "renomear", "reconectar", "atualizar", "remover").
    void pedido(QString valor);
    void alternado(bool ligado);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    linhas_mcp::DadosDaLinha _d;
    QToolButton* _mais = nullptr;
};

// One store item not configured yet: its kind, name, tool count or "Em implementação", the
// button that explains it, and its action or why there is none.
class CartaoDaLojaMcp : public QFrame {
    Q_OBJECT
public:
    CartaoDaLojaMcp(ItemDaLojaMcp item, std::function<void()> acao, QString motivo, QWidget* pai = nullptr);
    const ItemDaLojaMcp& item() const { return _item; }
    // The details, over the window; with an action its button closes them and then runs it.
    void abrirFicha();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ItemDaLojaMcp _item;
    std::function<void()> _acao;
};

// A store item's details: description, platforms, requirements, tools, what would run here
// and who reviewed it.
class FichaDaLojaMcp : public QDialog {
    Q_OBJECT
public:
    FichaDaLojaMcp(const ItemDaLojaMcp& item, bool comAcao, QWidget* pai = nullptr);
    bool pediuAcao() const { return _pediuAcao; }

private:
    bool _pediuAcao = false;
};
