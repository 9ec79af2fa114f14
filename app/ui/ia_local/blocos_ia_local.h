#pragma once

// The small display pieces the local AI page is assembled from: a titled card, a fact pill, a
// notice band, an empty-state block, a responsive grid, a fit badge with its coloured dot, a
// meter's bar colour and a context size's short label. They draw only what they are given;
// every outside text in them (model names, errors) is plain text.

#include "ia_local/cabimento.h"
#include "ia_local/planejamento.h"
#include "ui/base/tema.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace blocos_ia_local {

inline constexpr int kEspaco = 12;

// A plain-text label at the size of `papel` in `cor`. Body text and muted captions follow the
// application sheet's rules; any other size or colour goes in the label's own style sheet, which
// the application's sheet would otherwise override.
QLabel* rotulo(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false);
// The same, wrapping onto more lines.
QLabel* texto(const QString& t, tema::Papel papel, const QColor& cor, bool negrito = false);
// An interface icon in `cor`, `lado` pixels square, centred in a label of that size.
QLabel* icone(const QString& nome, const QColor& cor, int lado);

// A flat rounded card with a thin outline: the icon in a small square tinted with the
// primary colour, the bold title, the trailing element at the right, the subtitle, then the
// children stretched to the card's width.
QFrame* cartao(const QString& icone, const QString& titulo, const std::optional<QString>& subtitulo,
               QWidget* acao, const QList<QWidget*>& filhos, const QString& chave = {});
// A small fully rounded pill with the icon and the text on one line; rows of pills wrap.
QWidget* pastilha(const QString& icone, const QString& texto);
// A rounded band tinted with `cor` at 8 %, its icon in `cor` at the top left, the text beside it.
QWidget* faixa(const QString& icone, const QColor& cor, const QString& texto, const QString& chave = {});
// A centred column: the icon large in the secondary text colour, the message, the action.
QWidget* vazio(const QString& icone, const QString& mensagem, QWidget* acao);
// The fit badge: nothing without a verdict; else "● Roda liso", "● Roda lento" or "● Não cabe"
// in its seal colour on that colour at 12 %, with the verdict's explanation as tooltip.
QWidget* seloCabimento(const std::optional<Veredito>& veredito);
QColor corDoSelo(Selo selo, const tema::Cores& cores);
// A meter: the icon in the accent colour, the title and the side note at the right; under them the
// value, which the person can select and copy; with a fraction, a bar 7 high of it limited to 0..1.
QWidget* medidor(const QString& icone, const QColor& destaque, const QString& titulo, const QString& valor,
                 std::optional<double> fracao, const std::optional<QString>& nota);
// A count chip: the number in small bold primary type on the primary colour at 14 %.
QLabel* contador(int n);
// A meter's bar: the error colour above 0.9, amber above 0.75, else the accent.
QColor corDoMedidor(double fracao, const QColor& destaque, const tema::Cores& cores);
// Columns of the page's grid at a width: 3 from 1,080 px, 2 from 720 px, else 1.
int colunasDaGrade(int largura);
// A context size in thousands of tokens: 32,768 → "32K", 12,000 → "11K".
QString rotuloDoContexto(qint64 tokens);
// The colour of an option's load label: darker shades on a light theme, lighter on a dark one.
QColor corDaCarga(Selo selo, const tema::Cores& cores, bool escuro);
// One tappable tile per context size ("ia-local-contexto-<tokens>"): the radio mark, the size in
// thousands with "Máximo do modelo" when it is the model's maximum, the load label, the memory
// it needs, the speed and the verdict's short explanation. A tap runs `aoEscolher`, except while
// `ocupado` or when the size does not fit.
QWidget* opcaoContexto(const OpcaoDeContexto& opcao, std::optional<qint64> maximoDoModelo, bool selecionada,
                       bool ocupado, std::function<void()> aoEscolher);
// "Memória (RAM): 12 / 32 GB livres" and a used-share bar 5 high; "…: uso não medido" and no
// bar when the free amount is unknown or the total below 1.
QWidget* barraMemoria(const QString& nome, qint64 total, std::optional<qint64> livre);
// A small titled line chart of the last samples.
QWidget* miniGrafico(const QString& titulo, const QList<double>& amostras, const QColor& cor);

} // namespace blocos_ia_local

// A rounded box drawn by itself (a fill, an optional outline) rather than through a style
// sheet: the page rebuilds its cards on every change, and a sheet per box is slow to apply.
class CaixaPintada : public QFrame {
public:
    CaixaPintada(QColor fundo, QColor borda, double raio, QWidget* pai = nullptr);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QColor _fundo, _borda;
    double _raio;
};

// A thin bar of a fraction 0..1 in `cor` on a track of that colour at 15 %.
class BarraPintada : public QWidget {
public:
    BarraPintada(double fracao, QColor cor, int altura, QWidget* pai = nullptr);
    double fracao() const { return _fracao; }
    // Repaints only when the filled part moves.
    void definirFracao(double fracao);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    double _fracao;
    QColor _cor;
};

// The responsive grid: children in rows with 12 px between them both ways, the column count
// following the width it gets (blocos_ia_local::colunasDaGrade), every child the same width.
class GradeLocal : public QWidget {
public:
    // `larguraInicial`: the width it will most likely get, so its first layout already has the
    // right number of columns.
    explicit GradeLocal(QList<QWidget*> filhos, int larguraInicial = 0, QWidget* pai = nullptr);
    int colunas() const { return _colunas; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _dispor(int colunas);
    QList<QWidget*> _filhos;
    QGridLayout* _grade;
    int _colunas = 0;
};

// The line of a mini chart: a 2-wide polyline over the samples, spread across the width, from 0
// at the bottom to 1.1 × the largest sample at the top.
class CurvaLocal : public QWidget {
public:
    CurvaLocal(QList<double> amostras, QColor cor, QWidget* pai = nullptr);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QList<double> _amostras;
    QColor _cor;
};
