#pragma once

// A row of cards or fields: its children sit side by side in as many columns as the
// screen-width rule gives, 12 px apart, and stack when that is one column. The layout
// follows the window across the rule's bounds.

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;

class Fileira : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEspaco = 12;

    explicit Fileira(const QList<QWidget*>& filhos = {}, QWidget* pai = nullptr);

    void adicionar(QWidget* filho);
    // The width the rule sees is clamped to at most this many pixels (0: no clamp).
    void setLarguraMaxima(double largura);
    // Columns of the current layout.
    int colunas() const { return _colunas; }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    int _colunasDesejadas() const;
    void _arrumar(bool forcar = false);

    QGridLayout* _grade = nullptr;
    QList<QPointer<QWidget>> _filhos;
    QPointer<QWidget> _janelaVigiada;
    double _larguraMaxima = 0;
    int _colunas = 0;
};
