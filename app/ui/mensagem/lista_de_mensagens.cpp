#include "ui/mensagem/lista_de_mensagens.h"

#include "ui/mensagem/mensagem_viva.h"

#include <cmath>
#include <cstring>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {
// The list's scroll bar. An answer that streams changes its range at every line, and a bar
// repainted for each would also repaint everything under it up to the window (the area the
// bar sits in draws nothing of its own). It is repainted only when what it shows moved: the
// handle's place or length (then only where the handle was and is), or an end reached or
// left (the whole bar). Where the style fills every pixel of
// it (checked on a picture of it, at each new size and style), the repaint stops at the bar.
class BarraDaListaDeMensagens final : public QScrollBar {
public:
    explicit BarraDaListaDeMensagens(QWidget* pai) : QScrollBar(Qt::Vertical, pai) {}

    // While held, changes of range and value wait: a new range and the value that follows it
    // (the view kept at the end) are one change, not a left end and a reached one.
    void segurar() { ++_segurada; }
    void soltar() {
        if (--_segurada > 0 || !_adiada) return;
        _adiada = false;
        sliderChange(SliderValueChange);
    }

protected:
    void sliderChange(SliderChange mudanca) override {
        if (_segurada > 0 && mudanca != SliderOrientationChange) {
            _adiada = true;
            return;
        }
        if (mudanca == SliderOrientationChange || !_pintado ||
            style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
            QScrollBar::sliderChange(mudanca);
            return;
        }
        const Retrato novo = _retrato();
        if (novo == *_pintado) return;
        // Only the handle moved or changed length: its old place and its new one are painted
        // across the bar, with the few pixels of edge a style draws around a handle (the
        // groove under them looks the same along the bar).
        if (novo.noInicio == _pintado->noInicio && novo.noFim == _pintado->noFim) {
            const QRect alcas = _pintado->alca.united(novo.alca);
            update(QRect(0, alcas.top() - margemDaAlca, width(), alcas.height() + 2 * margemDaAlca));
            return;
        }
        QScrollBar::sliderChange(mudanca);
    }
    void paintEvent(QPaintEvent* evento) override {
        if (_verificar) _verSeCobre();
        _pintado = _retrato();
        // Under the pointer or pressed, the style draws the part it is on as such: the bar's
        // own drawing knows which.
        if (_apertada || underMouse()) {
            QScrollBar::paintEvent(evento);
            return;
        }
        // The groove is most of the drawing and does not follow the handle: drawn once per
        // size, palette and state. On it the handle, then the arrows and the pages. Where the
        // style draws nothing on the pages, and a picture of the arrows alone drawn over the
        // groove and handle is the bar it draws whole, the arrows are that picture.
        QStyleOptionSlider opcao;
        initStyleOption(&opcao);
        const qreal escala = devicePixelRatioF();
        const ChaveDoSulco chave{size(), escala, palette().cacheKey(), int(opcao.state), style(),
                                 value() == minimum(), value() == maximum()};
        if (!(chave == _chaveDoSulco) || _sulco.isNull()) {
            _chaveDoSulco = chave;
            _modelo = {};
            _montada = {};
            _alcaMontada.reset();
            _sulco = _desenharPartes(opcao, QStyle::SC_ScrollBarGroove);
            _setas = {};
            const QImage setasSos = _desenharPartes(opcao, setas);
            if (_desenharPartes(opcao, paginasDaBarra) == _desenharPartes(opcao, QStyle::SC_None)) {
                QImage montada = _desenharAlcaSobre(opcao, _sulco.copy());
                {
                    QPainter q(&montada);
                    q.drawImage(0, 0, setasSos);
                }
                if (montada == _desenharPartes(opcao, QStyle::SC_All)) {
                    _setas = setasSos;
                    _ondeHaSetas = _naoTransparente(setasSos);
                }
            }
        }
        QPainter p(this);
        p.drawImage(0, 0, _comAlca(opcao));
        if (!_setas.isNull()) {
            for (const QRect& r : _ondeHaSetas)
                p.drawImage(r, _setas, QRectF(QPointF(r.topLeft()) * _setas.devicePixelRatio(),
                                              QSizeF(r.size()) * _setas.devicePixelRatio()));
            return;
        }
        opcao.subControls = QStyle::SubControls(QStyle::SC_All) &
                            ~QStyle::SubControls(QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarSlider);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &opcao, &p, this);
    }
    void mousePressEvent(QMouseEvent* evento) override {
        _apertada = true;
        QScrollBar::mousePressEvent(evento);
    }
    void mouseReleaseEvent(QMouseEvent* evento) override {
        QScrollBar::mouseReleaseEvent(evento);
        _apertada = false;
        update();
    }
    void resizeEvent(QResizeEvent* evento) override {
        QScrollBar::resizeEvent(evento);
        _verificar = true;
    }
    void changeEvent(QEvent* evento) override {
        QScrollBar::changeEvent(evento);
        if (evento->type() == QEvent::StyleChange || evento->type() == QEvent::PaletteChange ||
            evento->type() == QEvent::EnabledChange) {
            _pintado.reset();
            _verificar = true;
        }
    }

private:
    static constexpr int margemDaAlca = 3;
    // What the bar's picture depends on, apart from the pointer over it and its state.
    struct Retrato {
        QRect alca;
        bool noInicio = false;
        bool noFim = false;
        bool operator==(const Retrato&) const = default;
    };
    Retrato _retrato() const {
        QStyleOptionSlider opcao;
        initStyleOption(&opcao);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &opcao, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }
    // Whether the style covers the whole bar: drawn on a transparent picture, as it paints it.
    void _verSeCobre() {
        _verificar = false;
        if (width() <= 0 || height() <= 0) return;
        QImage imagem(size(), QImage::Format_ARGB32_Premultiplied);
        imagem.fill(Qt::transparent);
        {
            QPainter p(&imagem);
            QStyleOptionSlider opcao;
            initStyleOption(&opcao);
            opcao.subControls = QStyle::SC_All;
            style()->drawComplexControl(QStyle::CC_ScrollBar, &opcao, &p, this);
        }
        bool cobre = true;
        for (int y = 0; cobre && y < imagem.height(); ++y) {
            const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
            for (int x = 0; cobre && x < imagem.width(); ++x)
                cobre = qAlpha(linha[x]) == 255;
        }
        setAttribute(Qt::WA_OpaquePaintEvent, cobre);
    }

    // The arrows at the bar's ends, and the pages between them and the handle.
    static constexpr QStyle::SubControls setas = QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine |
                                                 QStyle::SC_ScrollBarFirst | QStyle::SC_ScrollBarLast;
    static constexpr QStyle::SubControls paginasDaBarra = QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage;
    // The parts of the bar the style draws, as it draws them: on `sobre` (a copy), or on nothing.
    QImage _desenharPartes(QStyleOptionSlider opcao, QStyle::SubControls partes, const QImage& sobre = {}) const {
        QImage imagem;
        if (sobre.isNull()) {
            imagem = QImage((QSizeF(size()) * devicePixelRatioF()).toSize(), QImage::Format_ARGB32_Premultiplied);
            imagem.setDevicePixelRatio(devicePixelRatioF());
            imagem.fill(Qt::transparent);
        } else {
            imagem = sobre.copy();
        }
        if (partes == QStyle::SC_None) return imagem;
        QPainter p(&imagem);
        opcao.subControls = partes;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &opcao, &p, this);
        return imagem;
    }
    // The bands of rows holding any pixel that is not see-through, in logical pixels.
    static QList<QRect> _naoTransparente(const QImage& imagem) {
        QList<QRect> r;
        const qreal escala = imagem.devicePixelRatio();
        int de = -1;
        for (int y = 0; y <= imagem.height(); ++y) {
            bool algo = false;
            if (y < imagem.height()) {
                const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
                for (int x = 0; !algo && x < imagem.width(); ++x)
                    algo = qAlpha(linha[x]) != 0;
            }
            if (algo && de < 0) de = y;
            if (!algo && de >= 0) {
                const int topo = int(std::floor(de / escala));
                const int base = int(std::ceil(y / escala));
                r.append(QRect(0, topo, int(std::ceil(imagem.width() / escala)), base - topo));
                de = -1;
            }
        }
        return r;
    }
    // The groove with the handle drawn on it, where the handle is now. The style draws a handle
    // of one length; most styles draw it as two ends and, between them, one row repeated: a
    // handle of another length or place is then put together from that picture (each row copied
    // from the row of the model it stands for) instead of drawn again, where the groove under
    // the row is the groove under the model's row or the handle covers the row whole. Whether
    // the style draws so is checked once per groove: the first handle elsewhere is drawn by the
    // style and put together, and the pieces are used only if both pictures are the same.
    QImage _desenharAlca(QStyleOptionSlider opcao) const { return _desenharAlcaSobre(opcao, _sulco.copy()); }
    QImage _desenharAlcaSobre(QStyleOptionSlider opcao, QImage imagem) const {
        {
            QPainter p(&imagem);
            opcao.subControls = QStyle::SC_ScrollBarSlider;
            style()->drawComplexControl(QStyle::CC_ScrollBar, &opcao, &p, this);
        }
        return imagem;
    }
    static bool linhasIguais(const QImage& a, int ya, const QImage& b, int yb) {
        return std::memcmp(a.constScanLine(ya), b.constScanLine(yb), size_t(a.bytesPerLine())) == 0;
    }
    // Rows [de, ate] of `imagem` all equal to row `meio`, as far as they go from it.
    static std::pair<int, int> faixaIgual(const QImage& imagem, int meio, int de, int ate) {
        int cima = meio;
        while (cima - 1 >= de && linhasIguais(imagem, cima - 1, imagem, meio))
            --cima;
        int baixo = meio;
        while (baixo + 1 <= ate && linhasIguais(imagem, baixo + 1, imagem, meio))
            ++baixo;
        return {cima, baixo};
    }
    // The handle of the model put together at `alca`, or none where the pieces do not fit it.
    // The rows a handle's drawing may reach: its own and a few beyond its ends.
    QRect _faixaDa(const QRect& alca) const {
        return alca.adjusted(0, -margemDaAlca, 0, margemDaAlca) & QRect(QPoint(), _sulco.size());
    }
    // The model's row that row `y` of a handle at `alca` stands for.
    int _origemDaLinha(const QRect& alca, int y) const {
        const Modelo& m = _modelo;
        const int topo = m.meioDe - m.alca.top();
        const int base = m.alca.bottom() - m.meioAte;
        if (y < alca.top() + topo) return m.alca.top() + (y - alca.top());
        if (y > alca.bottom() - base) return m.alca.bottom() - (alca.bottom() - y);
        return m.meioDe;
    }
    // Whether the model's pieces fit a handle at `alca`.
    bool _cabe(const QRect& alca) const {
        const Modelo& m = _modelo;
        const QRect faixa = _faixaDa(alca);
        const QRect deM = _faixaDa(m.alca);
        // The rows beyond each end of the middle, and where the middle starts from the ends.
        const int topo = m.meioDe - m.alca.top();
        const int base = m.alca.bottom() - m.meioAte;
        if (alca.height() < topo + base + 1 || alca.top() - faixa.top() != m.alca.top() - deM.top() ||
            faixa.bottom() - alca.bottom() != deM.bottom() - m.alca.bottom())
            return false;
        for (int y = faixa.top(); y <= faixa.bottom(); ++y) {
            const int origem = _origemDaLinha(alca, y);
            if (!m.cobre[size_t(origem - deM.top())] && !linhasIguais(_sulco, y, _sulco, origem)) return false;
        }
        return true;
    }
    // The handle's rows copied from the model onto `imagem` (a copy of the groove).
    void _escreverAlca(QImage& imagem, const QRect& alca) const {
        const QRect faixa = _faixaDa(alca);
        const size_t bytes = size_t(imagem.bytesPerLine());
        for (int y = faixa.top(); y <= faixa.bottom(); ++y)
            std::memcpy(imagem.scanLine(y), _modelo.imagem.constScanLine(_origemDaLinha(alca, y)), bytes);
    }
    QImage _montarAlca(const QRect& alca) const {
        if (!_cabe(alca)) return {};
        QImage imagem = _sulco.copy();
        _escreverAlca(imagem, alca);
        return imagem;
    }
    // The same, kept between paints: a handle that moves rewrites the rows of its old place
    // from the groove and those of its new place from the model, and no picture is made.
    QImage _montarAlcaNoLugar(const QRect& alca) {
        if (!_cabe(alca)) return {};
        if (_montada.size() != _sulco.size() || _montada.format() != _sulco.format()) {
            _montada = _sulco.copy();
            _alcaMontada.reset();
        }
        if (_alcaMontada == alca) return _montada;
        if (_alcaMontada) {
            const QRect antes = _faixaDa(*_alcaMontada);
            const size_t bytes = size_t(_montada.bytesPerLine());
            for (int y = antes.top(); y <= antes.bottom(); ++y)
                std::memcpy(_montada.scanLine(y), _sulco.constScanLine(y), bytes);
        }
        _escreverAlca(_montada, alca);
        _alcaMontada = alca;
        return _montada;
    }
    QImage _comAlca(const QStyleOptionSlider& opcao) {
        const QRect alca = _pintado->alca;
        const bool fatiavel = _sulco.devicePixelRatio() == 1.0 && orientation() == Qt::Vertical && alca.height() > 2 &&
                              QRect(QPoint(), _sulco.size()).contains(alca);
        if (!fatiavel) return _desenharAlca(opcao);
        if (_modelo.imagem.isNull()) {
            // The first handle on this groove is the model: its rows alike around its middle,
            // and those it covers whole (drawn alone, every pixel of the row is opaque).
            Modelo m;
            m.imagem = _desenharAlca(opcao);
            m.alca = alca;
            std::tie(m.meioDe, m.meioAte) = faixaIgual(m.imagem, alca.center().y(), alca.top(), alca.bottom());
            QImage vazia(_sulco.size(), QImage::Format_ARGB32_Premultiplied);
            vazia.fill(Qt::transparent);
            const QImage so = _desenharAlcaSobre(opcao, std::move(vazia));
            const QRect faixa = _faixaDa(alca);
            for (int y = faixa.top(); y <= faixa.bottom(); ++y) {
                const auto* linha = reinterpret_cast<const QRgb*>(so.constScanLine(y));
                bool cobre = true;
                for (int x = 0; cobre && x < so.width(); ++x)
                    cobre = qAlpha(linha[x]) == 255;
                m.cobre.push_back(cobre);
            }
            _modelo = std::move(m);
            return _modelo.imagem;
        }
        if (_modelo.usar < 0) return _desenharAlca(opcao);
        if (alca == _modelo.alca) return _modelo.imagem;
        if (_modelo.usar == 0) {
            const QImage montada = _montarAlca(alca);
            const QImage desenhada = _desenharAlca(opcao);
            if (!montada.isNull()) _modelo.usar = montada == desenhada ? 1 : -1;
            return desenhada;
        }
        const QImage noLugar = _montarAlcaNoLugar(alca);
        return noLugar.isNull() ? _desenharAlca(opcao) : noLugar;
    }
    struct Modelo {
        QImage imagem;
        QRect alca;
        int meioDe = 0;
        int meioAte = -1;
        // Per row the handle's drawing may reach (see _faixaDa): whether it covers the row whole.
        std::vector<char> cobre;
        // 1 put together, -1 always drawn, 0 not yet checked.
        int usar = 0;
    };
    Modelo _modelo;
    // The groove with a handle put together on it at `_alcaMontada` (see _montarAlcaNoLugar).
    QImage _montada;
    std::optional<QRect> _alcaMontada;

    struct ChaveDoSulco {
        QSize tamanho;
        qreal escala = 0;
        qint64 paleta = 0;
        int estado = 0;
        const QStyle* estilo = nullptr;
        // A style may draw an arrow otherwise at the end it points to.
        bool noInicio = false;
        bool noFim = false;
        bool operator==(const ChaveDoSulco&) const = default;
    };
    ChaveDoSulco _chaveDoSulco;
    QImage _sulco;
    // The arrows alone, where drawing them over the groove and handle draws the bar as the style
    // draws it whole (null otherwise), and the rows (logical) where they have any pixel.
    QImage _setas;
    QList<QRect> _ondeHaSetas;
    bool _apertada = false;
    std::optional<Retrato> _pintado;
    bool _verificar = true;
    int _segurada = 0;
    bool _adiada = false;
};

// Holds the list's bar for a scope (see BarraDaListaDeMensagens::segurar).
class BarraSegura {
public:
    explicit BarraSegura(QScrollBar* barra) : _barra(dynamic_cast<BarraDaListaDeMensagens*>(barra)) {
        if (_barra) _barra->segurar();
    }
    ~BarraSegura() {
        if (_barra) _barra->soltar();
    }
    BarraSegura(const BarraSegura&) = delete;
    BarraSegura& operator=(const BarraSegura&) = delete;

private:
    BarraDaListaDeMensagens* _barra;
};
} // namespace

ListaDeMensagens::ListaDeMensagens(QWidget* pai) : QAbstractScrollArea(pai) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new BarraDaListaDeMensagens(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    _estimativa = [](int, int) { return 120; };
    // A zero timer runs once the loop has handled what is pending: an idle turn.
    _preparo.setSingleShot(true);
    _preparo.setInterval(0);
    connect(&_preparo, &QTimer::timeout, this, &ListaDeMensagens::_prepararUma);
}

ListaDeMensagens::~ListaDeMensagens() {
    // Rows leave the register as the list goes; their widgets go with the viewport.
    for (MensagemViva* l : std::as_const(_construidas))
        l->descartar();
}

ListaDeMensagens* ListaDeMensagens::daqueMostra(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* lista = qobject_cast<ListaDeMensagens*>(p)) return lista;
    return nullptr;
}

void ListaDeMensagens::definirMargens(const QMargins& margens) {
    _margens = margens;
    _toposDesde = 0;
    _agendar();
}

void ListaDeMensagens::definirEspacamento(int espacamento) {
    _espacamento = espacamento;
    _toposDesde = 0;
    _agendar();
}

void ListaDeMensagens::definirVazio(QWidget* vazio) {
    if (_vazio) _vazio->deleteLater();
    _vazio = vazio;
    if (vazio) vazio->setParent(viewport());
    _agendar();
}

void ListaDeMensagens::definirFundo(const std::optional<QColor>& cor) {
    if (cor == _fundo) return;
    _fundo = cor;
    // Opaque, the view is where a repaint inside it stops.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, cor.has_value());
    viewport()->update();
}

void ListaDeMensagens::paintEvent(QPaintEvent* evento) {
    if (!_fundo) return;
    QPainter p(viewport());
    p.fillRect(evento->rect(), *_fundo);
}

int ListaDeMensagens::_larguraDasLinhas() const {
    return std::max(0, viewport()->width() - _margens.left() - _margens.right());
}

void ListaDeMensagens::definirChaves(const QStringList& chaves) {
    // Heights (measured or estimated) follow their identities to their new places.
    // The rows both lists begin with keep their places: only those after them are looked up
    // and indexed again, so a row added at the end of a long conversation costs one row.
    // Where the old keys repeat one, its place is not its own: all are indexed again.
    const bool unicas = _indice.size() == _chaves.size();
    qsizetype comum = 0;
    if (unicas)
        while (comum < chaves.size() && comum < _chaves.size() && chaves.at(comum) == _chaves.at(comum))
            ++comum;
    const size_t n = size_t(chaves.size());
    std::vector<int> alturas(n, -1);
    std::vector<char> medida(n, 0);
    std::copy_n(_alturas.cbegin(), comum, alturas.begin());
    std::copy_n(_medida.cbegin(), comum, medida.begin());
    for (qsizetype i = comum; i < chaves.size(); ++i) {
        const int antes = _indice.value(chaves.at(i), -1);
        if (antes < 0) continue;
        alturas[size_t(i)] = _alturas[size_t(antes)];
        medida[size_t(i)] = _medida[size_t(antes)];
    }
    if (comum == 0) {
        _indice.clear();
        _indice.reserve(chaves.size());
    } else {
        for (qsizetype i = comum; i < _chaves.size(); ++i)
            _indice.remove(_chaves.at(i));
    }
    for (qsizetype i = comum; i < chaves.size(); ++i)
        _indice.insert(chaves.at(i), int(i));
    _chaves = chaves;
    _alturas = std::move(alturas);
    _medida = std::move(medida);
    _toposDesde = std::min(_toposDesde, int(comum));
    for (auto it = _construidas.begin(); it != _construidas.end();) {
        if (_indice.contains(it.key())) {
            ++it;
            continue;
        }
        MensagemViva* l = it.value();
        it = _construidas.erase(it);
        l->descartar();
        l->hide();
        l->removeEventFilter(this);
        l->deleteLater();
    }
    _recalcularTopos();
    _agendar();
}

QList<MensagemViva*> ListaDeMensagens::construidas() const {
    QList<MensagemViva*> saida = _construidas.values();
    std::sort(saida.begin(), saida.end(), [this](MensagemViva* a, MensagemViva* b) {
        return _indice.value(a->idDaLinha()) < _indice.value(b->idDaLinha());
    });
    return saida;
}

int ListaDeMensagens::topo(int indice) const {
    if (indice < 0 || indice >= int(_topos.size())) return 0;
    return _topos[size_t(indice)];
}

int ListaDeMensagens::alturaTotal() const {
    return (_topos.empty() ? _margens.top() : _topos.back()) + _margens.bottom();
}

void ListaDeMensagens::_recalcularTopos() {
    const int largura = _larguraDasLinhas();
    const int n = int(_chaves.size());
    _topos.resize(size_t(n) + 1, 0);
    // From the row before the first that changed: its end takes the spacing when rows came after it.
    const int desde = std::clamp(_toposDesde - 1, 0, n);
    int y = desde > 0 ? _topos[size_t(desde)] : _margens.top();
    for (int i = desde; i < n; ++i) {
        _topos[size_t(i)] = y;
        int& h = _alturas[size_t(i)];
        if (h < 0) h = std::max(1, _estimativa(i, largura));
        y += h + (i + 1 < n ? _espacamento : 0);
    }
    _topos[size_t(n)] = y;
    _toposDesde = n;
}

int ListaDeMensagens::_medir(MensagemViva* linha, int largura) const {
    linha->ensurePolished();
    const int h = linha->hasHeightForWidth() ? linha->heightForWidth(largura) : linha->sizeHint().height();
    return std::max(1, h);
}

std::pair<int, int> ListaDeMensagens::_alcance(int valor) const {
    const int n = int(_chaves.size());
    if (n == 0) return {0, -1};
    const int de = valor - _deslocamento - _alcanceExtra;
    const int ate = valor - _deslocamento + viewport()->height() + _alcanceExtra;
    // First row whose bottom lies below `de`.
    const auto inicio = _topos.cbegin();
    int a = int(std::upper_bound(inicio + 1, inicio + n + 1, de) - inicio) - 1;
    a = std::clamp(a, 0, n - 1);
    int b = a;
    while (b + 1 < n && _topos[size_t(b + 1)] < ate)
        ++b;
    return {a, b};
}

std::pair<int, int> ListaDeMensagens::_comAdiante(int a, int b, int valor) const {
    const int n = int(_chaves.size());
    if (n == 0 || b < a) return {a, b};
    const int alem = _alcanceExtra + viewport()->height();
    if (_sentido < 0) {
        const int de = valor - _deslocamento - alem;
        const auto inicio = _topos.cbegin();
        const int c = int(std::upper_bound(inicio + 1, inicio + n + 1, de) - inicio) - 1;
        return {std::clamp(c, 0, a), b};
    }
    const int ate = valor - _deslocamento + viewport()->height() + alem;
    int d = b;
    while (d + 1 < n && _topos[size_t(d + 1)] < ate)
        ++d;
    return {a, d};
}

void ListaDeMensagens::_atualizarBarra() {
    QScrollBar* barra = verticalScrollBar();
    const int altura = viewport()->height();
    barra->setRange(0, std::max(0, alturaTotal() - altura));
    barra->setPageStep(altura);
}

void ListaDeMensagens::_descartar(const QString& chave) {
    MensagemViva* l = _construidas.take(chave);
    if (!l) return;
    l->descartar();
    l->hide();
    l->removeEventFilter(this);
    l->deleteLater();
}

MensagemViva* ListaDeMensagens::_construir(int indice) {
    MensagemViva* l = _construtor ? _construtor(indice) : nullptr;
    if (!l) return nullptr;
    l->setParent(viewport());
    l->installEventFilter(this);
    connect(l, &MensagemViva::desejoMudou, this, [this] { _agendar(); });
    _construidas.insert(_chaves.at(indice), l);
    return l;
}

void ListaDeMensagens::_prepararUma() {
    // The unbuilt row ahead nearest to the range, then a layout that measures it, places it
    // and asks for the next turn while rows ahead are missing. A layout still pending (new
    // rows, another size) comes first, so the rows ahead are the current ones.
    if (_agendado) _dispor();
    const int n = int(_chaves.size());
    const int de = _sentido < 0 ? _primeira - 1 : _ultima + 1;
    const int ate = _sentido < 0 ? _dispostaDe : _dispostaAte;
    for (int i = de; _sentido < 0 ? i >= ate : i <= ate; i += _sentido) {
        if (i < 0 || i >= n || _construidas.contains(_chaves.at(i))) continue;
        if (_construir(i)) {
            _dispor();
            return;
        }
    }
}

namespace {
// The list's own queued pass: a queued call, posted ahead of the events already waiting.
class PedidoDePassoDaLista final : public QEvent {
public:
    PedidoDePassoDaLista() : QEvent(QEvent::MetaCall) {}
};
} // namespace

void ListaDeMensagens::_agendar(bool adiante) {
    if (_agendado) return;
    _agendado = true;
    QCoreApplication::postEvent(this, new PedidoDePassoDaLista,
                                adiante ? Qt::HighEventPriority : Qt::NormalEventPriority);
}

bool ListaDeMensagens::event(QEvent* evento) {
    if (evento->type() == QEvent::MetaCall && dynamic_cast<PedidoDePassoDaLista*>(evento)) {
        if (_agendado) _dispor();
        return true;
    }
    return QAbstractScrollArea::event(evento);
}

void ListaDeMensagens::disporAgora(QWidget* mudou) {
    if (mudou && !_mudaram.contains(mudou)) _mudaram.append(mudou);
    _dispor();
}

void ListaDeMensagens::agendarDisposicao(QWidget* mudou, bool adiante) {
    if (mudou && !_mudaram.contains(mudou)) _mudaram.append(mudou);
    _agendar(adiante);
}

bool ListaDeMensagens::_linhaMudou(MensagemViva* l) const {
    if (l->isHidden()) return false;
    const int i = _indice.value(l->idDaLinha(), -1);
    return i < 0 || !_medida[size_t(i)] || _medir(l, _larguraDasLinhas()) != _alturas[size_t(i)];
}

bool ListaDeMensagens::_algumaLinhaMudou() const {
    for (MensagemViva* l : std::as_const(_construidas))
        if (_linhaMudou(l)) return true;
    return false;
}

void ListaDeMensagens::_dispor() {
    if (_dispondo) return;
    _dispondo = true;
    _agendado = false;
    ++_disposicoes;
    // The sizes inside the rows that changed are asked again, bottom to top, so a row answers
    // its new height at once; nothing is placed yet. Placed now, a grown widget would mark its
    // old place dirty, and the view could not move the rows above with the pixels drawn below.
    // One whose height at its width is the one it has (a text that grew on its last line) keeps
    // its size, and so does every level above it: only its own inside is laid out again.
    QList<QPointer<QWidget>> mudaram;
    for (const QPointer<QWidget>& m : std::exchange(_mudaram, {})) {
        if (!m) continue;
        if (m->hasHeightForWidth() && m->layout() && m->testAttribute(Qt::WA_Resized) &&
            m->heightForWidth(m->width()) == m->height()) {
            m->layout()->activate();
            continue;
        }
        mudaram.append(m);
    }
    for (const QPointer<QWidget>& m : mudaram)
        for (QWidget* w = m.data(); w && w->parentWidget() && w->parentWidget() != viewport();
             w = w->parentWidget()) {
            if (w->isWindow()) break;
            w->updateGeometry();
        }
    QScrollBar* barra = verticalScrollBar();
    const int largura = _larguraDasLinhas();
    const bool outraLargura = largura != _larguraMedida && _larguraMedida > 0;
    if (largura != _larguraMedida) {
        // Another width: measured heights are stale; unbuilt rows are estimated again.
        _larguraMedida = largura;
        _toposDesde = 0;
        for (size_t i = 0; i < _alturas.size(); ++i)
            if (!_medida[i] && !_construidas.contains(_chaves.at(int(i)))) _alturas[i] = -1;
    }
    _recalcularTopos();
    const int n = int(_chaves.size());
    const int alturaDaVista = viewport()->height();
    int valor = barra->value();
    // The row at the top of the view keeps its place while rows are measured.
    int ancora = -1;
    int desvio = 0;
    // Its height before this layout: at another width a tall row (a long answer) wraps
    // anew, and the point read at the top keeps its share of the row, not its pixels.
    int alturaDaAncora = 0;
    if (n > 0) {
        ancora = _alcance(valor + _alcanceExtra + _deslocamento).first;
        desvio = valor - _topos[size_t(ancora)];
        if (outraLargura && _medida[size_t(ancora)]) alturaDaAncora = _alturas[size_t(ancora)];
    }
    const auto noLugar = [&] {
        const int h = _alturas[size_t(ancora)];
        const int d = alturaDaAncora > 0 && h > 0 ? int(std::lround(double(desvio) * h / alturaDaAncora)) : desvio;
        return _topos[size_t(ancora)] + d;
    };
    const bool noFim = _presoAoFim && _presoAoFim();
    const auto limitar = [&] {
        const int maximo = std::max(0, alturaTotal() - alturaDaVista);
        return noFim ? maximo : std::clamp(valor, 0, maximo);
    };
    valor = limitar();
    int a = 0;
    int b = -1;
    int de = 0;
    int ate = -1;
    for (int volta = 0; volta < 8; ++volta) {
        _deslocamento = _aoTopo ? 0 : std::max(0, alturaDaVista - alturaTotal());
        std::tie(a, b) = _alcance(valor);
        std::tie(de, ate) = _comAdiante(a, b, valor);
        bool mudou = false;
        // Rows in range are built now; rows ahead only when an idle turn prepared them.
        for (int i = de; i <= ate; ++i) {
            MensagemViva* l = _construidas.value(_chaves.at(i));
            if (!l && i >= a && i <= b) l = _construir(i);
            if (!l) continue;
            if (l->foraDoAlcance()) {
                l->definirForaDoAlcance(false);
                l->voltouAMedir();
            }
            const int h = _medir(l, largura);
            if (h != _alturas[size_t(i)]) {
                mudou = true;
                _toposDesde = std::min(_toposDesde, i);
            }
            _alturas[size_t(i)] = h;
            _medida[size_t(i)] = 1;
        }
        if (!mudou) break;
        _recalcularTopos();
        if (ancora >= 0) valor = noLugar();
        valor = limitar();
    }
    _deslocamento = _aoTopo ? 0 : std::max(0, alturaDaVista - alturaTotal());
    _primeira = a;
    _ultima = b;
    _dispostaDe = de;
    _dispostaAte = ate;
    {
        const BarraSegura segura(barra);
        _atualizarBarra();
        barra->setValue(limitar());
    }
    valor = barra->value();

    // Rows that all move by the same amount (the view kept at the end of a growing answer)
    // are moved with the pixels already drawn: only the strip that comes into view is
    // painted, not every row again.
    const int origem = valor - _deslocamento;
    if (_origemPosta && *_origemPosta != origem && !outraLargura && viewport()->isVisible() &&
        std::abs(*_origemPosta - origem) < alturaDaVista)
        viewport()->scroll(0, *_origemPosta - origem);
    _origemPosta = origem;
    bool faltam = false;
    for (int i = de; i <= ate; ++i) {
        MensagemViva* l = _construidas.value(_chaves.at(i));
        if (!l) {
            faltam = faltam || i < a || i > b;
            continue;
        }
        l->setGeometry(_margens.left(), _topos[size_t(i)] - valor + _deslocamento, largura,
                       _alturas[size_t(i)]);
        if (l->isHidden()) l->show();
    }
    // Then the insides of the rows that changed are laid out, bottom to top, the row last, which
    // gives every level inside it its new size at once; left to the layout requests each level
    // posts, each level would wait for a turn of the loop of its own.
    for (const QPointer<QWidget>& m : mudaram)
        for (QWidget* w = m.data(); w && w != viewport(); w = w->parentWidget()) {
            if (QLayout* l = w->layout()) l->activate();
            if (w->isWindow()) break;
        }
    if (faltam && _construtor && !_preparo.isActive()) _preparo.start();
    QStringList fora;
    for (auto it = _construidas.cbegin(); it != _construidas.cend(); ++it) {
        const int i = _indice.value(it.key(), -1);
        if (i >= de && i <= ate) continue;
        if (it.value()->querFicarViva()) {
            it.value()->definirForaDoAlcance(true);
            if (!it.value()->isHidden()) it.value()->hide();
        } else {
            fora << it.key();
        }
    }
    for (const QString& chave : std::as_const(fora))
        _descartar(chave);

    if (_vazio) {
        _vazio->setVisible(n == 0);
        if (n == 0) {
            // A screen of its own (vertically expanding) takes the whole view; a plain
            // line sits above the bottom margin.
            if (_vazio->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) {
                _vazio->setGeometry(0, 0, viewport()->width(), alturaDaVista);
            } else {
                const int h = _vazio->sizeHint().height();
                _vazio->setGeometry(0, std::max(0, alturaDaVista - h - _margens.bottom()),
                                    viewport()->width(), h);
            }
        }
    }
    _dispondo = false;
}

bool ListaDeMensagens::mostrarLinha(const QString& chave) {
    const int i = _indice.value(chave, -1);
    if (i < 0) return false;
    for (int volta = 0; volta < 4; ++volta) {
        verticalScrollBar()->setValue(topo(i) - _margens.top());
        _dispor();
        if (_construidas.contains(chave) &&
            verticalScrollBar()->value() ==
                std::min(topo(i) - _margens.top(), verticalScrollBar()->maximum()))
            break;
    }
    return _construidas.contains(chave);
}

void ListaDeMensagens::keyPressEvent(QKeyEvent* evento) {
    const Qt::KeyboardModifiers mods = evento->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier);
    if (mods == Qt::NoModifier && evento->key() == Qt::Key_Home) {
        _sentido = 1;
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        evento->accept();
        return;
    }
    if (mods == Qt::NoModifier && evento->key() == Qt::Key_End) {
        rolarParaOFim();
        evento->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(evento);
}

void ListaDeMensagens::rolarParaOFim() {
    QScrollBar* barra = verticalScrollBar();
    // At the end the only way is back: rows are prepared above.
    _sentido = -1;
    // Straight to the estimated end, so the rows at the start are never built; measuring
    // the rows near the end may move it: go again until it stays.
    _recalcularTopos();
    const BarraSegura segura(barra);
    _atualizarBarra();
    // Already at the end, the last row measured and nothing waiting to be laid out (a list
    // kept at the end of a streaming answer): no pass would move anything.
    const int n = int(_chaves.size());
    if (n > 0 && !_agendado && _ultima == n - 1 && _medida[size_t(n - 1)] &&
        barra->value() == barra->maximum() && _origemPosta == barra->value() - _deslocamento)
        return;
    for (int volta = 0; volta < 6; ++volta) {
        _dispondo = true;
        barra->setValue(barra->maximum());
        _dispondo = false;
        _dispor();
        if (barra->value() == barra->maximum()) break;
    }
}

void ListaDeMensagens::resizeEvent(QResizeEvent* evento) {
    QAbstractScrollArea::resizeEvent(evento);
    _dispor();
}

void ListaDeMensagens::scrollContentsBy(int, int dy) {
    // The list's own corrections happen while it lays out; any other move is the person's,
    // and rows are prepared on the side it goes to.
    if (_dispondo) return;
    if (dy != 0) _sentido = dy > 0 ? -1 : 1;
    _dispor();
}

bool ListaDeMensagens::eventFilter(QObject* objeto, QEvent* evento) {
    // A row asks again for its size: a pass only when its height is not what it asks (the
    // pass of this turn may have placed it already). The other rows did not ask.
    if (evento->type() == QEvent::LayoutRequest && objeto->parent() == viewport() && !_agendado)
        if (auto* l = qobject_cast<MensagemViva*>(objeto); l && _linhaMudou(l)) _agendar();
    return QAbstractScrollArea::eventFilter(objeto, evento);
}

bool ListaDeMensagens::viewportEvent(QEvent* evento) {
    if (evento->type() == QEvent::LayoutRequest && !_agendado && (_vazio || _algumaLinhaMudou())) _agendar();
    return QAbstractScrollArea::viewportEvent(evento);
}
