#pragma once

// The floating mascot: over the chat's messages, the companion whose presence is not only its
// own conversation, as a 96 × 96 box in a bottom corner with its alert balloon beside it. A tap
// pets it, a double tap opens its conversation, a drag moves it (not while pinned; the place is
// not kept), the pin button pins or unpins it. Every pointer move in the window is published,
// at most twice per 66 ms, into the pointer scope it places, so its eyes, and those of every
// other living figure under that scope, follow the pointer.

#include "ui/sinapses/mascote_da_sinapse.h"
#include "ui/sinapses/mascote_vivo.h"
#include "ui/sinapses/personalizar.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

namespace relogio {
class Temporizador;
}

namespace flutuante {

inline constexpr int kCaixa = 96;
inline constexpr int kFigura = 60;
inline constexpr int kBalao = 190;
// A box higher than this has its balloon below it.
inline constexpr int kTopoDoBalaoAcima = 64;
inline constexpr qint64 kIntervaloDoPonteiroMs = 66;

struct Disposicao {
    QRect caixa;
    int balaoEsquerda = 0;
    int balaoLargura = 0;
    // Below the box: the balloon's top; above: its bottom edge's distance from the area's bottom.
    bool balaoAbaixo = false;
    int balaoTopo = 0;
    int balaoBaixo = 0;
    bool operator==(const Disposicao&) const = default;
};

// Where the box and its balloon go in an area of `area`, anchored at the bottom right (or
// left) corner and moved by `deslocamento`, kept inside.
Disposicao dispor(QSize area, bool direita, QPoint deslocamento);
// The offset after the box is dragged by `delta` from where it is, kept inside the area.
QPoint arrastar(QSize area, bool direita, QPoint deslocamento, QPoint delta);
// Which companion floats: the open conversation's when its mode is not `conversa`, else the
// chosen one among those not in `conversa`, else the first of them; none when all are.
std::optional<Zerudad> quemFlutua(const QList<Zerudad>& todas,
                                  const std::function<ModoDePresenca(const QString&)>& modo,
                                  const QString& daConversa, const std::optional<Zerudad>& escolhida);

} // namespace flutuante

class MascoteFlutuante : public QObject {
    Q_OBJECT
public:
    // The balloon shown next to the mascot for a companion (it takes no room without an alert).
    using Balao = std::function<QWidget*(const Zerudad&)>;

    // Lays the mascot over `pagina` (a child of it, kept on top). `sinapseDaConversa` answers
    // the id of the open conversation's companion, empty when none.
    MascoteFlutuante(QWidget* pagina, std::function<QString()> sinapseDaConversa, Balao balao,
                     ServicosDaPersonalizacao servicos = {}, QObject* pai = nullptr);
    ~MascoteFlutuante() override;

    // Loads the presences and decides again who floats (the host calls it when the open
    // conversation changes; the state's and the presences' notices call it too).
    void atualizar();
    // Builds the box and balloon again (the theme changed).
    void reconstruir();
    // Places the pointer scope on `hospedeiro` (the whole page), so every living figure in it
    // reads this mascot's pointer; the page itself until then.
    void definirEscopo(QWidget* hospedeiro);
    // The pointer holder every figure below the scope reads.
    const std::shared_ptr<PortadorDoPonteiro>& portador() const { return _portador; }

    // The box ("sinapse-flutuante"), none while no mascot floats.
    QWidget* caixa() const { return _caixa; }
    QWidget* balao() const { return _balao; }
    MascoteVivoDaSinapse* vivo() const { return _vivo; }
    MascoteDaSinapse* figura() const { return _vivo ? _vivo->figura() : nullptr; }
    QToolButton* fixar() const { return _fixar; }
    QPoint deslocamento() const { return _deslocamento; }
    // The pointer position last published (window coordinates), none once it left the window.
    std::optional<QPointF> ponteiro() const { return _ponteiro; }
    int publicacoes() const { return _publicacoes; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    ConfiguracaoDePresenca _configuracao() const;
    void _montar(const Zerudad& sinapse);
    void _desmontar();
    void _dispor();
    void _acompanhar(QPointF posicaoNaJanela);
    void _sair();
    void _publicar(std::optional<QPointF> posicao);
    void _alternarFixada();

    QPointer<QWidget> _pagina;
    std::function<QString()> _sinapseDaConversa;
    Balao _construirBalao;
    ServicosDaPersonalizacao _servicos;
    std::unique_ptr<QObject> _escuta;
    std::unique_ptr<relogio::Temporizador> _intervalo;
    QString _chave;
    std::optional<Zerudad> _flutuando;
    QPoint _deslocamento;
    QPointer<QWidget> _caixa;
    QPointer<QWidget> _balao;
    QPointer<MascoteVivoDaSinapse> _vivo;
    std::shared_ptr<PortadorDoPonteiro> _portador;
    QPointer<OlharDaSinapse> _escopo;
    QPointer<QToolButton> _fixar;
    std::optional<QPointF> _ponteiro;
    std::optional<QPointF> _pendente;
    int _publicacoes = 0;
    std::optional<QPoint> _arrastoDe;
    bool _arrastou = false;
};
