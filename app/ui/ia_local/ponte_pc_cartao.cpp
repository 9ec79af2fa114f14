#include "ui/ia_local/ponte_pc_cartao.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "ia_local/ponte/ponte_pc.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/ia_local/blocos_ia_local.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <qrencode.h>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

namespace {

// Bridges whose main switch is being applied: the page rebuilds the card on every change, and
// the rebuilt card still shows the change under way.
QSet<const PonteDoPc*>& cartaoPontesOcupadas() {
    static QSet<const PonteDoPc*> s;
    return s;
}

// Material green 600, the phone-link icon's colour while the bridge is up.
constexpr QRgb kVerdeDaPonte = 0xFF43A047;

QWidget* cartaoLinhaDoInterruptor(Interruptor* chave, const QString& titulo, const QString& subtitulo,
                                  const QString& nome) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(nome);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(12);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(bl::texto(titulo, tema::Papel::corpo, c.naSuperficie, true));
    if (!subtitulo.isEmpty())
        textos->addWidget(bl::texto(subtitulo, tema::Papel::legenda, c.naSuperficieVariante));
    l->addLayout(textos, 1);
    l->addWidget(chave, 0, Qt::AlignVCenter);
    return w;
}

} // namespace

// ---- Texts and the QR code

QString ponte_pc_cartao::quando(qint64 vistoMs, qint64 agoraMs) {
    if (vistoMs < 1) return idioma::t(u"nunca"_s);
    const qint64 passou = std::max<qint64>(0, agoraMs - vistoMs);
    constexpr qint64 minuto = 60'000, hora = 60 * minuto, dia = 24 * hora;
    if (passou < minuto) return idioma::t(u"agora"_s);
    if (passou >= dia) return idioma::t(u"há {n} dias"_s).replace(u"{n}"_s, QString::number(passou / dia));
    if (passou >= hora) return idioma::t(u"há {n} h"_s).replace(u"{n}"_s, QString::number(passou / hora));
    return idioma::t(u"há {n} min"_s).replace(u"{n}"_s, QString::number(passou / minuto));
}

QString ponte_pc_cartao::tempoRestante(qint64 restanteMs) {
    const qint64 s = std::max<qint64>(0, restanteMs) / 1000;
    const qint64 minutos = std::min<qint64>(99, s / 60);
    return QString::number(minutos) + u':' + QString::number(s % 60).rightJustified(2, u'0');
}

QImage ponte_pc_cartao::desenharQr(const QString& texto, int lado) {
    const QByteArray bytes = texto.toUtf8();
    QRcode* qr = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L);
    if (!qr) return {};
    constexpr int margem = 10;
    QImage imagem(lado, lado, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter p(&imagem);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The modules fill the square inside the margin; each edge falls on a whole pixel, so every
    // module keeps sharp edges for a camera to read.
    const double modulo = double(lado - 2 * margem) / qr->width;
    const auto borda = [&](int i) { return margem + int(std::lround(i * modulo)); };
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                p.drawRect(QRect(QPoint(borda(x), borda(y)), QPoint(borda(x + 1) - 1, borda(y + 1) - 1)));
    p.end();
    QRcode_free(qr);
    return imagem;
}

// ---- The card

CartaoUsarNoCelular::CartaoUsarNoCelular(PonteDoPc& ponte, std::function<bool()> iaLigada,
                                         FonteDasEquipes equipes, QWidget* pai)
    : QFrame(pai), _ponte(ponte), _iaLigada(std::move(iaLigada)), _equipes(std::move(equipes)) {
    setObjectName(u"ia-local-usar-no-celular"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    connect(&_ponte, &PonteDoPc::mudou, this, &CartaoUsarNoCelular::reconstruir);
    connect(&_ponte, &PonteDoPc::pareado, this, [this](const QString& nome) {
        if (!isVisible()) return;
        DescricaoDoAviso d = DescricaoDoAviso::deTexto(
            idioma::t(u"Novo aparelho com acesso: {nome}"_s).replace(u"{nome}"_s, nome));
        d.persistente = false;
        AvisoNoTopo::avisarNoTopo(this, d);
    });
    reconstruir();
}

CartaoUsarNoCelular::~CartaoUsarNoCelular() = default;

bool CartaoUsarNoCelular::ocupado() const {
    return cartaoPontesOcupadas().contains(&_ponte);
}

QCoro::Task<> CartaoUsarNoCelular::alternar(bool ligar) {
    QPointer<CartaoUsarNoCelular> eu(this);
    QPointer<PonteDoPc> ponte(&_ponte);
    const bool ia = _iaLigada ? _iaLigada() : false;
    cartaoPontesOcupadas().insert(ponte.data());
    reconstruir();
    struct Liberar {
        const PonteDoPc* p;
        QPointer<CartaoUsarNoCelular> eu;
        ~Liberar() {
            cartaoPontesOcupadas().remove(p);
            if (eu) eu->reconstruir();
        }
    } liberar{ponte.data(), eu};
    co_await ponte->definirUsarNoCelular(ligar, ia);
}

QCoro::Task<> CartaoUsarNoCelular::parear() {
    QPointer<CartaoUsarNoCelular> eu(this);
    QPointer<PonteDoPc> ponte(&_ponte);
    const ConviteDaPonte convite = co_await ponte->novoConvite();
    if (!eu || !ponte || !isVisible()) {
        if (ponte) ponte->cancelarConvites();
        co_return;
    }
    // The dialog belongs to the window: the card is rebuilt while the dialog is open.
    QPointer<DialogoDoQr> dialogo = new DialogoDoQr(convite, *ponte, window());
    _dialogo = dialogo.data();
    dialogo->open();
    co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
}

QCoro::Task<> CartaoUsarNoCelular::pedirRevogacao(QString aparelho) {
    QPointer<PonteDoPc> ponte(&_ponte);
    QString nome;
    for (const AparelhoPareado& a : _ponte.aparelhos())
        if (a.id == aparelho) nome = a.nome;
    QPointer<QDialog> dialogo = new QDialog(window());
    dialogo->setObjectName(u"ponte-revogar-dialogo"_s);
    const componentes::BotoesDaConfirmacao b = componentes::montarConfirmacao(
        dialogo, idioma::t(u"Revogar acesso?"_s),
        idioma::t(
            u"\"{nome}\" deixa de usar a IA deste PC na hora. Para voltar, será preciso parear de novo."_s)
            .replace(u"{nome}"_s, nome),
        tema::atual().cores().erro, idioma::t(u"Cancelar"_s), idioma::t(u"Revogar"_s), "perigo");
    b.aceitar->setObjectName(u"ponte-revogar-confirmar"_s);
    dialogo->open();
    const int resposta = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
    if (resposta != QDialog::Accepted || !ponte) co_return;
    co_await ponte->revogar(aparelho);
}

QWidget* CartaoUsarNoCelular::_linhaDoAparelho(const QString& id, const QString& nome, qint64 visto,
                                               const QString& via) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ponte-aparelho-"_s + id);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(10);
    l->addWidget(bl::icone(u"celular"_s, c.naSuperficieVariante, 18), 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    // The device's name is what the phone sent: plain text.
    QLabel* n = bl::texto(nome, tema::Papel::corpo, c.naSuperficie, true);
    n->setObjectName(u"nome"_s);
    textos->addWidget(n);
    QStringList partes{idioma::t(u"visto {quando}"_s)
                           .replace(u"{quando}"_s, ponte_pc_cartao::quando(visto, relogio::agoraMs()))};
    if (via == u"casa")
        partes << idioma::t(u"na rede de casa"_s);
    else if (via == u"nuvem")
        partes << idioma::t(u"pela internet"_s);
    QLabel* s = bl::texto(partes.join(u" · "_s), tema::Papel::legenda, c.naSuperficieVariante);
    s->setObjectName(u"subtitulo"_s);
    textos->addWidget(s);
    l->addLayout(textos, 1);
    QPushButton* revogar = componentes::botao(idioma::t(u"Revogar"_s));
    revogar->setObjectName(u"ponte-revogar-"_s + id);
    QPointer<CartaoUsarNoCelular> eu(this);
    connect(revogar, &QPushButton::clicked, this, [eu, id] {
        if (eu) assincrono::soltar(eu->pedirRevogacao(id), u"[ponte] revogar: "_s);
    });
    l->addWidget(revogar, 0, Qt::AlignVCenter);
    return w;
}

void CartaoUsarNoCelular::reconstruir() {
    const tema::Cores& c = tema::atual().cores();
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    auto* caixa = new CaixaPintada(c.containerMaisBaixo, c.cartaoBorda, tema::raio::cartao);
    _conteudo = caixa;
    auto* col = new QVBoxLayout(caixa);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    const bool ocupada = ocupado();
    const bool ia = _iaLigada ? _iaLigada() : false;
    const bool usar = _ponte.usarNoCelular();
    const bool ativa = _ponte.ativa();

    // Title row.
    auto* topo = new QHBoxLayout;
    topo->setSpacing(10);
    topo->addWidget(bl::icone(u"celular"_s, ativa ? QColor::fromRgba(kVerdeDaPonte) : c.contorno, 20), 0,
                    Qt::AlignVCenter);
    QLabel* titulo =
        bl::texto(idioma::t(u"Usar no celular"_s), tema::Papel::tituloDeLista, c.naSuperficie, true);
    titulo->setObjectName(u"titulo"_s);
    topo->addWidget(titulo, 1, Qt::AlignVCenter);
    if (ocupada) topo->addWidget(componentes::girador(16, 2), 0, Qt::AlignVCenter);
    auto* principal = new Interruptor;
    principal->setObjectName(u"ponte-usar-no-celular"_s);
    principal->setChecked(usar);
    principal->setEnabled(!ocupada);
    principal->setAccessibleName(idioma::t(u"Usar no celular"_s));
    QPointer<CartaoUsarNoCelular> eu(this);
    connect(principal, &QAbstractButton::toggled, this, [eu](bool v) {
        if (eu) assincrono::soltar(eu->alternar(v), u"[ponte] usar no celular: "_s);
    });
    topo->addWidget(principal, 0, Qt::AlignVCenter);
    col->addLayout(topo);

    col->addWidget(bl::texto(
        idioma::t(
            u"Seu celular conversa com a IA deste PC: em casa pelo Wi-Fi e, fora de casa, pela sua conta "
            u"Lumora. Tudo cifrado ponta a ponta; o nosso servidor só repassa, não lê e não guarda a "
            u"conversa. Só aparelhos que você parear têm acesso."_s),
        tema::Papel::corpo, c.naSuperficieVariante));

    // Status lines.
    QList<std::pair<QString, QString>> linhas;
    if (usar && !ia)
        linhas.append({u"ligar-ia"_s, idioma::t(u"Ligue a IA local acima para os aparelhos usarem."_s)});
    if (ativa && !_ponte.redeDesejada())
        linhas.append(
            {u"so-conta"_s, idioma::t(u"Na sua conta: os aparelhos pareados podem ligar a IA local."_s)});
    if (ativa && _ponte.portaEmUso()) linhas.append({u"casa"_s, idioma::t(u"Na rede de casa: pronto"_s)});
    if (ativa && _ponte.nuvemConectada())
        linhas.append(
            {u"fora"_s, idioma::t(u"Fora de casa: pronto, pela sua conta (cifrado ponta a ponta)"_s)});
    if (ativa && !_ponte.temCredencial())
        linhas.append(
            {u"sem-conta"_s, idioma::t(u"Para usar fora de casa, entre na sua conta Lumora neste PC."_s)});
    if (ativa && _ponte.temCredencial() && !_ponte.nuvemConectada())
        linhas.append({u"conectando"_s, idioma::t(u"Fora de casa: conectando…"_s)});
    for (const auto& [chave, texto] : linhas) {
        QLabel* l = bl::texto(texto, tema::Papel::legenda, c.naSuperficie);
        l->setObjectName(u"ponte-linha-"_s + chave);
        col->addWidget(l);
    }

    if (usar) {
        QPushButton* parear = componentes::botao(idioma::t(u"Parear celular"_s), "preenchido");
        parear->setObjectName(u"ponte-parear"_s);
        parear->setIcon(recursos::iconeDaInterface(u"qr"_s, c.naPrimaria));
        parear->setEnabled(ativa);
        connect(parear, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->parear(), u"[ponte] parear: "_s);
        });
        auto* botoes = new QHBoxLayout;
        botoes->addWidget(parear);
        botoes->addStretch(1);
        col->addLayout(botoes);

        auto* controle = new Interruptor;
        controle->setChecked(_ponte.controleRemoto());
        controle->setEnabled(!ocupada);
        controle->setAccessibleName(idioma::t(u"Ligar e desligar pelos aparelhos"_s));
        QPointer<PonteDoPc> ponte(&_ponte);
        const auto ligada = _iaLigada;
        connect(controle, &QAbstractButton::toggled, this, [ponte, ligada](bool v) {
            if (ponte)
                assincrono::soltar(ponte->definirControleRemoto(v, ligada ? ligada() : false),
                                   u"[ponte] controle remoto: "_s);
        });
        col->addWidget(cartaoLinhaDoInterruptor(
            controle, idioma::t(u"Ligar e desligar pelos aparelhos"_s),
            idioma::t(
                u"Com a IA local desligada, este PC fica só na sua conta, sem porta aberta, para a Web e o "
                u"celular pareados ligarem a IA de longe e verem o hardware."_s),
            u"ponte-controle-remoto"_s));

        QLabel* cabeca = bl::texto(idioma::t(u"Aparelhos com acesso"_s), tema::Papel::tituloDeLista,
                                     c.naSuperficie, true);
        cabeca->setObjectName(u"ponte-aparelhos"_s);
        col->addWidget(cabeca);
        if (_ponte.aparelhos().isEmpty()) {
            QLabel* nenhum = bl::texto(
                idioma::t(
                    u"Nenhum ainda. Toque em \"Parear celular\" e leia o QR com o Lumora no celular."_s),
                tema::Papel::legenda, c.naSuperficieVariante);
            nenhum->setObjectName(u"ponte-nenhum-aparelho"_s);
            col->addWidget(nenhum);
        }
        for (const AparelhoPareado& a : _ponte.aparelhos())
            col->addWidget(_linhaDoAparelho(a.id, a.nome, a.visto, a.via));

        const QList<ponte_pc_cartao::EquipeDoCartao> equipes =
            _equipes ? _equipes() : QList<ponte_pc_cartao::EquipeDoCartao>();
        if (!equipes.isEmpty()) {
            auto* divisor = new QFrame;
            divisor->setFixedHeight(1);
            divisor->setStyleSheet(u"background: %1;"_s.arg(c.divisor.name(QColor::HexArgb)));
            col->addWidget(divisor);
            QLabel* t =
                bl::texto(idioma::t(u"Equipes"_s), tema::Papel::tituloDeLista, c.naSuperficie, true);
            t->setObjectName(u"ponte-equipes"_s);
            col->addWidget(t);
            col->addWidget(bl::texto(
                idioma::t(
                    u"Quando você é o host de uma conversa da equipe e escolhe \"PC do host\", a fila dos "
                    u"membros roda neste PC — só para as equipes marcadas aqui. PC desligado: a fila pausa e "
                    u"oferece a nuvem."_s),
                tema::Papel::legenda, c.naSuperficieVariante));
            const QStringList autorizadas = _ponte.equipes();
            for (const auto& e : equipes) {
                auto* chave = new Interruptor;
                chave->setChecked(autorizadas.contains(e.id));
                chave->setAccessibleName(e.nome);
                const QString id = e.id;
                connect(chave, &QAbstractButton::toggled, this, [ponte, id](bool v) {
                    if (ponte) assincrono::soltar(ponte->definirEquipe(id, v), u"[ponte] equipe: "_s);
                });
                col->addWidget(cartaoLinhaDoInterruptor(chave, e.nome, QString(), u"ponte-equipe-"_s + e.id));
            }
        }
    }
    _coluna->addWidget(caixa);
}

// ---- The pairing dialog

DialogoDoQr::DialogoDoQr(ConviteDaPonte convite, PonteDoPc& ponte, QWidget* pai)
    : QDialog(pai), _convite(std::move(convite)), _ponte(&ponte) {
    setObjectName(u"ponte-dialogo-qr"_s);
    setWindowTitle(idioma::t(u"Parear celular"_s));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(10);
    _relogio = new QTimer(this);
    _relogio->setInterval(1000);
    connect(_relogio, &QTimer::timeout, this, &DialogoDoQr::tiqueParaTeste);
    _relogio->start();
    // A pairing that replaces a device's record keeps the count: the announcement closes the
    // dialog as well, at the next tick.
    connect(&ponte, &PonteDoPc::pareado, this, [this] { _novoPareamento = true; });
    // Closing in any way discards the pending invitation.
    connect(this, &QDialog::finished, this, [this] {
        _relogio->stop();
        if (_ponte) _ponte->cancelarConvites();
    });
    _construir();
}

DialogoDoQr::~DialogoDoQr() = default;

bool DialogoDoQr::vencido() const {
    return _convite.x - relogio::agoraMs() < 1000;
}

void DialogoDoQr::tiqueParaTeste() {
    if (!isVisible() || !_ponte) return;
    const int agora = int(_ponte->aparelhos().size());
    if (_aparelhosAntes < 0) _aparelhosAntes = agora;
    if (agora > _aparelhosAntes || _novoPareamento) {
        accept();
        return;
    }
    _construir();
}

void DialogoDoQr::_construir() {
    const tema::Cores& c = tema::atual().cores();
    auto* col = static_cast<QVBoxLayout*>(layout());
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    _conteudo = new QWidget;
    auto* dentro = new QVBoxLayout(_conteudo);
    dentro->setContentsMargins(0, 0, 0, 0);
    dentro->setSpacing(12);
    const bool venceu = vencido();

    QLabel* titulo =
        bl::texto(idioma::t(u"Parear celular"_s), tema::Papel::tituloDeDialogo, c.naSuperficie, true);
    dentro->addWidget(titulo);

    auto* corpo = new QWidget;
    corpo->setFixedWidth(340);
    auto* cc = new QVBoxLayout(corpo);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(12);
    QLabel* instrucao = bl::texto(
        idioma::t(
            u"No celular, abra o Lumora › Ajustes › IA do meu PC › Parear com o PC e aponte a câmera para o "
            u"desenho."_s),
        tema::Papel::corpo, c.naSuperficie);
    instrucao->setAlignment(Qt::AlignCenter);
    cc->addWidget(instrucao);

    auto* branco = new CaixaPintada(Qt::white, c.cartaoBorda, 12);
    auto* bc = new QVBoxLayout(branco);
    bc->setContentsMargins(12, 12, 12, 12);
    auto* qr = new QLabel;
    qr->setObjectName(u"ponte-qr"_s);
    qr->setFixedSize(260, 260);
    qr->setAlignment(Qt::AlignCenter);
    if (venceu) {
        qr->setTextFormat(Qt::PlainText);
        qr->setText(idioma::t(u"Este QR venceu."_s));
        qr->setStyleSheet(u"color: #000000; background: #ffffff;"_s);
        qr->setObjectName(u"ponte-qr-vencido"_s);
    } else {
        qr->setPixmap(QPixmap::fromImage(ponte_pc_cartao::desenharQr(_convite.texto(), 260)));
    }
    bc->addWidget(qr, 0, Qt::AlignCenter);
    cc->addWidget(branco, 0, Qt::AlignHCenter);

    QLabel* validade = bl::texto(
        venceu ? idioma::t(u"Feche e gere outro."_s)
               : idioma::t(u"Vale por {tempo} e uma vez só."_s)
                     .replace(u"{tempo}"_s, ponte_pc_cartao::tempoRestante(_convite.x - relogio::agoraMs())),
        tema::Papel::legenda, c.naSuperficieVariante);
    validade->setObjectName(u"ponte-validade"_s);
    validade->setAlignment(Qt::AlignCenter);
    cc->addWidget(validade);

    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setWidget(corpo);
    rolagem->setMinimumWidth(340 + 2);
    rolagem->setMinimumHeight(std::min(corpo->sizeHint().height(), 520));
    rolagem->viewport()->setAutoFillBackground(false);
    corpo->setAutoFillBackground(false);
    dentro->addWidget(rolagem, 1);

    auto* acoes = new QHBoxLayout;
    acoes->addStretch(1);
    if (!venceu) {
        QPushButton* copiar = componentes::botao(idioma::t(u"Copiar código para a Web"_s));
        copiar->setObjectName(u"ponte-copiar-codigo"_s);
        copiar->setIcon(recursos::iconeDaInterface(u"copiar"_s, c.primaria));
        const QString texto = _convite.texto();
        connect(copiar, &QPushButton::clicked, this, [this, texto] {
            QApplication::clipboard()->setText(texto);
            if (!isVisible()) return;
            DescricaoDoAviso d =
                DescricaoDoAviso::deTexto(idioma::t(u"Código copiado. Cole na Web do Lumora › IA local."_s));
            d.persistente = false;
            AvisoNoTopo::avisarNoTopo(parentWidget() ? parentWidget() : this, d);
        });
        acoes->addWidget(copiar);
    }
    QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"ponte-fechar"_s);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    acoes->addWidget(fechar);
    dentro->addLayout(acoes);
    col->addWidget(_conteudo);
}
