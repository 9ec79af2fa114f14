#pragma once

// The root navigator: a stack of pages, the first of which is home. Notices, dialogs and
// links reach the current page through the process-wide `Navegador::atual()`.

#include <QPointer>
#include <QStackedWidget>

class QToolButton;

class Navegador : public QStackedWidget {
    Q_OBJECT
public:
    // A nested navigator (`raiz` false) never becomes the process-wide one.
    explicit Navegador(QWidget* pai = nullptr, bool raiz = true);
    ~Navegador() override;

    // Replaces the first page (home), keeping pages pushed above it.
    void definirInicio(QWidget* pagina);
    // Pushes a page; the navigator owns it.
    void empurrar(QWidget* pagina);
    bool podeVoltar() const { return count() > 1; }
    // Pops one page when it can; false otherwise.
    bool voltar();
    void voltarAoInicio();
    // Takes `pagina` off: as back when it is the page shown above another, else it just
    // leaves the stack; either way it is deleted later. A page not here is left alone.
    void retirar(QWidget* pagina);
    bool temPagina() const { return count() > 0; }
    QWidget* paginaAtual() const { return currentWidget(); }

    // The process-wide root navigator (the last one created that still exists).
    static Navegador* atual();
    // The nearest navigator holding `pagina` (itself or an ancestor); none when it is not in one.
    static Navegador* de(QWidget* pagina);
    // A page's back button ("Voltar"), named `nome`: it pops the page off its navigator.
    static QToolButton* botaoVoltar(QWidget* pagina, const QString& nome = QStringLiteral("voltar"));

Q_SIGNALS:
    void mudou();

private:
    static QPointer<Navegador>& _atual();
};
