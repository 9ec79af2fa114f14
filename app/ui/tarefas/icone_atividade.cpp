/*
 * Turns a set of inputs into an icon name and a colour, then paints either that icon or a turning
 * arc over a tinted square. The static functions choose icon and colour from the tool name and the
 * flags and need no widget. The constructor and definir store the inputs and both go through
 * _aplicar, which fixes the size and keeps a spinner just while girando() holds; paintEvent then
 * draws from the same stored inputs.
 */
#include "ui/tarefas/icone_atividade.h"

#include "plataforma/recursos.h"
#include "ui/base/animacao.h"
#include "ui/base/tema.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

bool contemAlgum(const QString& nome, std::initializer_list<QStringView> partes) {
    for (QStringView p : partes)
        if (nome.contains(p)) return true;
    return false;
}

bool ehUm(const QString& nome, std::initializer_list<QStringView> nomes) {
    for (QStringView n : nomes)
        if (nome == n) return true;
    return false;
}

QColor clarear(const QColor& cor, double fracao) {
    return QColor::fromRgbF(cor.redF() + (1 - cor.redF()) * fracao,
                            cor.greenF() + (1 - cor.greenF()) * fracao,
                            cor.blueF() + (1 - cor.blueF()) * fracao, cor.alphaF());
}

} // namespace

// Order matters where rules overlap: abrir_no_aparelho contains "aparelho", so its exact test must
// come before the imagem rule, and a name starting with mcp gets hub even if it also contains
// terminal. An unknown or empty name falls through to brilhos.
EstiloDeAtividade IconeDeAtividade::estilo(const QString& n) {
    if (n.startsWith(u"mcp"_s)) return {u"hub"_s, QColor(0x0F8A83)};
    if (contemAlgum(n, {u"comando", u"terminal"})) return {u"terminal"_s, QColor(0x5872A8)};
    if (n == u"abrir_no_aparelho"_s) return {u"expandir"_s, QColor(0x5872A8)};
    if (contemAlgum(n, {u"imagem", u"aparelho"})) return {u"imagem"_s, QColor(0xB87534)};
    if (contemAlgum(n, {u"pesquis", u"busca", u"navega", u"pagina"})) return {u"globo"_s, QColor(0x16858B)};
    if (n == u"ler_arquivo"_s) return {u"documento"_s, QColor(0x5872A8)};
    if (ehUm(n, {u"escrever_arquivo", u"editar_arquivo", u"aplicar_patch"}))
        return {u"editar"_s, QColor(0x328465)};
    if (ehUm(n, {u"criar_planilha", u"editar_planilha"})) return {u"tabela"_s, QColor(0x328465)};
    if (ehUm(n, {u"criar_documento", u"editar_documento"})) return {u"artigo"_s, QColor(0x5872A8)};
    if (ehUm(n, {u"criar_apresentacao", u"editar_apresentacao"}))
        return {u"apresentacao"_s, QColor(0xB87534)};
    if (n == u"listar_pasta"_s) return {u"pasta"_s, QColor(0xB87534)};
    if (n == u"remover_arquivo"_s) return {u"lixeira"_s, QColor(0xB87534)};
    if (ehUm(n, {u"validar_projeto", u"plano_de_trabalho"})) return {u"plano"_s, QColor(0x328465)};
    return {u"brilhos"_s, QColor(0x7A68A6)};
}

EstiloDeAtividade IconeDeAtividade::estiloDoRaciocinio() {
    return {u"lampada"_s, QColor(0x7A68A6)};
}

QColor IconeDeAtividade::corFinal(const EntradasDoIconeDeAtividade& e) {
    const tema::Tema& t = tema::atual();
    // The error colour is returned as the theme has it, before any override or lightening.
    if (e.erro) return t.cores().erro;
    const EstiloDeAtividade s = e.pensando ? estiloDoRaciocinio() : estilo(e.ferramenta);
    const QColor cor = e.cor.value_or(s.cor);
    return t.escuro() ? clarear(cor, 0.3) : cor;
}

IconeDeAtividade::IconeDeAtividade(EntradasDoIconeDeAtividade entradas, QWidget* pai)
    : QWidget(pai), _e(std::move(entradas)) {
    _aplicar();
}

void IconeDeAtividade::definir(EntradasDoIconeDeAtividade entradas) {
    _e = std::move(entradas);
    _aplicar();
    update();
}

void IconeDeAtividade::_aplicar() {
    const int lado = qMax(1, qRound(_e.tamanho));
    setFixedSize(lado, lado);
    // An existing spinner is kept while the badge goes on running, so new inputs do not restart
    // its turn.
    if (girando() && !_giro) {
        _giro = new GiroNoRelogio(this);
        connect(_giro, &GiroNoRelogio::girou, this, [this] { update(); });
    } else if (!girando() && _giro) {
        delete _giro;
        _giro = nullptr;
    }
}

QString IconeDeAtividade::iconeMostrado() const {
    if (_e.erro) return u"erro"_s;
    if (_e.icone) return *_e.icone;
    return (_e.pensando ? estiloDoRaciocinio() : estilo(_e.ferramenta)).icone;
}

QSize IconeDeAtividade::sizeHint() const {
    const int lado = qMax(1, qRound(_e.tamanho));
    return {lado, lado};
}

void IconeDeAtividade::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor = this->cor();
    const double t = _e.tamanho;
    QPainterPath caixa;
    caixa.addRoundedRect(QRectF(0, 0, t, t), 7, 7);
    QColor fundo = cor;
    fundo.setAlphaF(0.09);
    p.fillPath(caixa, fundo);
    if (girando()) {
        const double lado = 0.56 * t;
        QPen caneta(cor, 1.6);
        caneta.setCapStyle(Qt::RoundCap);
        p.setPen(caneta);
        // Inset by half the 1.6 pen so the stroke stays within lado: for t = 20, lado is 11.2 and
        // the arc's box starts at 5.2 and is 9.6 wide.
        const QRectF arco((t - lado) / 2 + 0.8, (t - lado) / 2 + 0.8, lado - 1.6, lado - 1.6);
        // Qt measures arcs counterclockwise in sixteenths of a degree; the minus makes a growing
        // angle turn clockwise, and a 270 degree span leaves a quarter open.
        p.drawArc(arco, -(_giro ? _giro->angulo() : 0) * 16, 270 * 16);
        return;
    }
    const double lado = 0.66 * t;
    const QIcon icone = recursos::iconeDaInterface(iconeMostrado(), cor);
    const QRect r(qRound((t - lado) / 2), qRound((t - lado) / 2), qRound(lado), qRound(lado));
    icone.paint(&p, r);
}
