#pragma once

// A companion's figure at a fixed size: its drawn character in its colour, in a mood. With
// a mood engine it follows the engine's mood (the neutral mood optionally shown as waving)
// and leaves the engine when it goes away, so an engine nobody shows can sleep.
// Its gaze changes at most once per 66 ms (a later one waits for the end of that window,
// the newest wins) and the eyes glide to it over 120 ms; under reduced motion they jump.
// A mascot with sprite sheets shows its drawn character until its sheets are decoded (and
// for good when its base sheet fails), then the sheet frame of its mood and gaze; a new frame
// fades in over the old ones in 140 ms (at once under reduced motion). Each figure repaints
// only its own square.

#include "core/base/json.h"
#include "sinapses/folhas_da_sinapse.h"
#include "sinapses/vigia_do_humor.h"
#include "sinapses/zerudad.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace relogio {
class Temporizador;
}

namespace figura_da_sinapse {
inline constexpr qint64 kIntervaloDoOlharMs = 66;
inline constexpr qint64 kDeslizeDoOlharMs = 120;
inline constexpr qint64 kTrocaDeQuadroMs = 140;
// Each finite axis clamped to -1..1; an infinite or undefined axis is 0.
QPointF normalizar(QPointF olhar);
} // namespace figura_da_sinapse

class MascoteDaSinapse : public QWidget {
    Q_OBJECT
public:
    // `folhas`: the cache of sheets the figure draws from.
    MascoteDaSinapse(AparenciaDaSinapse aparencia, HumorDaSinapse humor, int tamanho, QWidget* pai = nullptr,
                     FolhasDaSinapse& folhas = FolhasDaSinapse::compartilhadas());
    ~MascoteDaSinapse() override;

    void definirAparencia(AparenciaDaSinapse aparencia);
    const AparenciaDaSinapse& aparencia() const { return _aparencia; }
    HumorDaSinapse humor() const { return _humor; }
    // Shows `humor` (a figure following an engine takes the engine's next mood instead).
    void definirHumor(HumorDaSinapse humor);
    // Follows `motor` from now on; `neutroAcena` shows its neutral mood as waving.
    void seguir(VigiaDoHumor& motor, bool neutroAcena = false);
    // Where the eyes should look, each axis within -1..1 ((0, 0): straight ahead).
    void definirOlhar(QPointF olhar);
    // The gaze in use (the last one applied).
    QPointF olhar() const { return _olhar; }
    // Where the eyes are drawn now: on their way from the previous gaze to the one in use.
    QPointF olharMostrado() const;
    // How many gazes were applied since the figure was made.
    int olharesAplicados() const { return _aplicados; }
    // Reduced motion: the eyes jump to a new gaze.
    void definirMovimentoReduzido(bool reduzido);
    bool movimentoReduzido() const { return _reduzido; }
    // The sheet frame shown, none while the drawn character is; and the frames fading out
    // beneath it.
    const std::optional<folhas::Escolha>& quadro() const { return _quadro; }
    const QList<folhas::Escolha>& saindo() const { return _saindo; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void _aplicar(QPointF olhar);
    void _preparar();
    void _lerFolhas();
    void _escolherQuadro();
    bool _folhasProntas() const;

    AparenciaDaSinapse _aparencia;
    HumorDaSinapse _humor;
    QPointF _olhar;
    QPointF _desejado;
    QPointF _deOlhar;
    qint64 _inicioDoDeslize = 0;
    std::optional<qint64> _aplicadoEm;
    int _aplicados = 0;
    bool _reduzido = false;
    std::unique_ptr<relogio::Temporizador> _espera;
    std::unique_ptr<relogio::Temporizador> _deslize;
    // The sheets: the catalogue read at preparation, the two files and what the cache holds.
    FolhasDaSinapse& _folhas;
    std::optional<Json> _catalogo;
    bool _catalogoPedido = false;
    QString _arquivoDaBase;
    QString _arquivoDaExpressao;
    FolhasDaSinapse::Entrada _base;
    std::optional<FolhasDaSinapse::Entrada> _expressao;
    QMetaObject::Connection _aoTerminar;
    std::optional<folhas::Escolha> _quadro;
    QList<folhas::Escolha> _saindo;
    qint64 _inicioDaTroca = 0;
    std::unique_ptr<relogio::Temporizador> _troca;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
    QPointer<VigiaDoHumor> _motor;
    std::unique_ptr<QObject> _escuta;
    QMetaObject::Connection _conexao;
};
