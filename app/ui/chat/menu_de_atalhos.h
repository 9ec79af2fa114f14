#pragma once

// The composer's shortcut menu: it follows the text and caret of the composer's
// controller, offers saved commands after a leading "/" and mentions after "@", is
// driven by arrows, Enter and Escape on the text field (before the field's own keys) or
// by the pointer, and inserts the chosen suggestion. The element itself is an invisible
// line above the text field; its list is drawn over the window.

#include "core/indice/atalhos_compositor.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AnfitriaoDasMencoes;
class EntradaComMencoes;
class QVBoxLayout;

class MenuDeAtalhos : public QWidget {
    Q_OBJECT
public:
    // `comandos`: the saved commands it offers (loaded again for each project); `mencoes`: what
    // the project's map for "@" is made through.
    MenuDeAtalhos(EntradaComMencoes* entrada, QWidget* foco, ComandosSalvos& comandos,
                  AnfitriaoDasMencoes& mencoes, QWidget* pai = nullptr);
    ~MenuDeAtalhos() override;

    void definirFoco(QWidget* foco);
    void definirEntrada(EntradaComMencoes* entrada);
    // The conversation's project (none for none); a change of its identity reloads.
    void definirProjeto(const std::optional<Projeto>& projeto);
    void definirConversaId(const QString& id) { _conversaId = id; }
    void definirMencoesExtras(std::function<QList<MencaoPrompt>()> extras) { _extras = std::move(extras); }

    const MenuDoCompositor& menu() const { return _menu; }
    int selecionado() const { return _selecionado; }
    quint64 geracao() const { return _geracao; }
    // The list drawn over the window (hidden while the menu is empty).
    QFrame* lista() const { return _lista; }
    void escolher(int indice);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void _seguirTexto();
    QCoro::Task<> _seguir(quint64 geracao, int cursor);
    void _definirMenu(MenuDoCompositor menu);
    void _desenharLista();
    void _posicionarLista();

    ComandosSalvos& _comandos;
    AnfitriaoDasMencoes& _mencoes;
    QPointer<EntradaComMencoes> _entrada;
    QPointer<QWidget> _foco;
    QString _conversaId;
    std::optional<Projeto> _projeto;
    std::function<QList<MencaoPrompt>()> _extras;

    MenuDoCompositor _menu;
    std::optional<MapaDoProjeto> _mapa;
    QString _identidadeDoMapa;
    bool _mapaCarregado = false;
    quint64 _geracao = 0;
    int _selecionado = 0;
    QPointer<QFrame> _lista;
    QVBoxLayout* _itens = nullptr;
    QMetaObject::Connection _ouvinte;
};
