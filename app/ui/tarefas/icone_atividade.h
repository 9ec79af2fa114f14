#pragma once

// The small square badge before an activity wherever work is listed: a tool action under an
// answer, a task of the tasks panel, a step of a task card, the reasoning of an answer. Each
// kind of tool has a fixed icon and colour; the badge spins while the activity runs and shows
// an error mark when it failed (the error wins over everything else).

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class GiroNoRelogio;

struct EstiloDeAtividade {
    QString icone; // an interface icon name (plataforma/recursos)
    QColor cor;
    bool operator==(const EstiloDeAtividade&) const = default;
};

struct EntradasDoIconeDeAtividade {
    QString ferramenta;
    bool pensando = false;
    bool erro = false;
    double tamanho = 20;
    bool rodando = false;
    std::optional<QString> icone;
    std::optional<QColor> cor;
};

class IconeDeAtividade : public QWidget {
    Q_OBJECT
public:
    explicit IconeDeAtividade(EntradasDoIconeDeAtividade entradas, QWidget* pai = nullptr);

    // The style of a tool name (case-sensitive, the first matching rule wins).
    static EstiloDeAtividade estilo(const QString& ferramenta);
    static EstiloDeAtividade estiloDoRaciocinio();
    // The colour drawn with the current theme: the error colour on failure, else the given or
    // the style's colour, lightened 30 % towards white in a dark theme.
    static QColor corFinal(const EntradasDoIconeDeAtividade& e);

    const EntradasDoIconeDeAtividade& entradas() const { return _e; }
    void definir(EntradasDoIconeDeAtividade entradas);
    bool girando() const { return _e.rodando && !_e.erro; }
    // The icon drawn when not spinning: "erro" on failure, else the given or the style's icon.
    QString iconeMostrado() const;
    QColor cor() const { return corFinal(_e); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void _aplicar();
    EntradasDoIconeDeAtividade _e;
    GiroNoRelogio* _giro = nullptr;
};
