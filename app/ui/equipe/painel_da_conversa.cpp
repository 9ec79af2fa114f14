/*
 * Draws one room record as a profile panel and runs the edits started from it. The free functions
 * at the top read loosely typed fields of the record and turn them into texts, counts and flags,
 * and _construir combines these with the room's permissions into the content handed to the side
 * layout. Button presses start coroutines that are let go. After a change, _mudou tells the
 * caller, fetches the record again and rebuilds everything through definirSala. Since a panel can
 * be destroyed while a coroutine waits, the coroutines keep a copy of the shared _vivo flag or a
 * QPointer and test it before touching members.
 */
#include "ui/equipe/painel_da_conversa.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/rede/download_limitado.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/foto_da_pessoa.h"
#include "ui/equipe/logo_da_equipe.h"
#include "ui/equipe/painel_lateral_dados.h"

#include "plataforma/abrir_externo.h"
#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace painel_da_conversa {

namespace {

// A missing key gives an empty text, so callers test isEmpty() and need not tell a missing field
// from a blank one.
QString textoNoPainel(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Strict on the type: a number 1 or a text "true" reads as false, like a missing key.
bool marcadoNoPainel(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// A whole number from outside (a fraction dropped); none for anything else.
std::optional<qint64> numeroNoPainel(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    // The bound keeps the cast defined, as a double outside the range of qint64 must not be
    // converted. Below 9.0e15 a double also still holds every whole number exactly (the limit is
    // 2^53, about 9.007e15).
    if (!std::isfinite(d) || std::abs(d) > 9.0e15) return std::nullopt;
    return qint64(d);
}

} // namespace

// Entries that are not objects are dropped here, so callers can read fields from each person
// without testing its kind. A missing or malformed list counts as empty.
QList<Json> pessoasDe(const Json& sala) {
    QList<Json> r;
    const Json* lista = json::campo(sala, "pessoas");
    if (!lista || !lista->is_array()) return r;
    for (const Json& p : *lista)
        if (p.is_object()) r << p;
    return r;
}

// The record's own total wins, because the list of people may hold fewer than the room has. With
// "total_pessoas" 40 and 12 people listed the answer is 40; without the total it is 12.
qint64 contagemDe(const Json& sala) {
    if (const std::optional<qint64> n = numeroNoPainel(sala, "total_pessoas")) return *n;
    return pessoasDe(sala).size();
}

bool direta(const Json& sala) {
    return textoNoPainel(sala, "tipo") == u"direta";
}

// Needs both a direct room and a contact marked online, so a contact field on any other kind of
// room has no effect.
bool contatoOnline(const Json& sala) {
    const Json* contato = json::campo(sala, "contato");
    return direta(sala) && contato && marcadoNoPainel(*contato, "online");
}

// A direct room gets the contact's presence alone; other rooms get parts joined by " · ". A
// channel of the team "Vendas" with 12 people, 3 of them online, reads "Canal · Vendas · 12
// pessoas · 3 online" in Portuguese. With "toda_equipe" set, the third part becomes "a equipe
// toda".
QString subtitulo(const Json& sala) {
    if (direta(sala)) {
        if (contatoOnline(sala)) return idioma::t(u"online"_s);
        const Json* contato = json::campo(sala, "contato");
        const std::optional<qint64> visto = contato ? numeroNoPainel(*contato, "visto_em") : std::nullopt;
        // A time below 1 counts as unknown and leaves the line empty, as does a missing contact.
        return visto && *visto >= 1 ? tiques::textoDoVistoPorUltimo(*visto) : QString();
    }
    const QString tipo = textoNoPainel(sala, "tipo");
    const bool pessoal = marcadoNoPainel(sala, "pessoal");
    QStringList partes;
    if (tipo == u"canal")
        partes << idioma::t(u"Canal"_s);
    else if (tipo == u"grupo")
        partes << idioma::t(u"Grupo"_s);
    else
        partes << (pessoal ? idioma::t(u"Conversa compartilhada"_s) : idioma::t(u"Conversa de IA"_s));
    // A personal conversation does not name a team, even when the record carries one.
    if (!pessoal) {
        const QString equipe = textoNoPainel(sala, "equipe_nome");
        if (!equipe.isEmpty()) partes << equipe;
    }
    // A group keeps its number of people even when marked for the whole team, and so does a
    // personal conversation.
    if (marcadoNoPainel(sala, "toda_equipe") && !pessoal && tipo != u"grupo")
        partes << idioma::t(u"a equipe toda"_s);
    else
        partes << QString::number(contagemDe(sala)) + u' ' + idioma::t(u"pessoas"_s);
    // Counted over the listed people only, while the number of people before it may come from the
    // record's total. The part is left out at zero.
    int online = 0;
    for (const Json& p : pessoasDe(sala))
        online += marcadoNoPainel(p, "online") ? 1 : 0;
    if (online > 0) partes << QString::number(online) + u' ' + idioma::t(u"online"_s);
    return partes.join(u" · "_s);
}

// Whole kilobytes, rounded down: 1,535 bytes read "1 KB" and 1,023 read "0 KB". A negative size is
// raised to 0 first.
QString tamanhoEmKb(const Json& arquivo) {
    const qint64 bytes = std::max<qint64>(0, numeroNoPainel(arquivo, "tamanho").value_or(0));
    return u"%1 KB"_s.arg(bytes / 1024);
}

// Judged by the name alone, without opening the file. "praia.final.PNG" gives "image/png" since
// the extension is lowercased; a name with no dot falls to "image/jpeg".
QString tipoDaFoto(const QString& nome) {
    const qsizetype ponto = nome.lastIndexOf(u'.');
    const QString ext = ponto < 0 ? QString() : nome.mid(ponto + 1).toLower();
    if (ext == u"png") return u"image/png"_s;
    if (ext == u"webp") return u"image/webp"_s;
    return u"image/jpeg"_s;
}

// Returns a reference to the one stored function, so an opener assigned through it stays in force
// for later calls of abrirLink.
std::function<void(const QUrl&)>& abridorDeLinks() {
    static std::function<void(const QUrl&)> f = [](const QUrl& u) { abrir_externo::abrir(u); };
    return f;
}

bool abrirLink(const QString& texto) {
    const QUrl u(texto.trimmed(), QUrl::StrictMode);
    const QString esquema = u.scheme().toLower();
    if (!u.isValid() || (esquema != u"http" && esquema != u"https") || u.host().isEmpty()) return false;
    abridorDeLinks()(u);
    return true;
}

} // namespace painel_da_conversa

using namespace painel_da_conversa;

namespace {

// The account an edit of the panel began under: it ends silently once that changed.
struct GuardaDoPainel {
    // A QPointer, so it turns null by itself if the panel is destroyed during a wait, and
    // mostrada() then answers false.
    QPointer<QWidget> tela;
    // Captured when the guard is built, which is why an edit creates it before its first co_await.
    // Built later, it would take an account switched to meanwhile for the one the edit began
    // under.
    ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
    // Having no account at all counts as a change, so an edit does not start while signed out.
    bool mesmaConta() const { return !conta.idDaConta.isEmpty() && EquipeApi::contexto().atual(conta); }
    bool mostrada() const { return tela && tela->isVisible(); }
    void avisar(const QString& texto) const {
        if (mostrada()) equipe_page::avisarEquipe(tela, texto);
    }
};

// Returns a row without a parent; whoever puts it in a layout takes it over. `chave` becomes its
// object name, and the inner name "linha-titulo" is what _construir looks for when it swaps a
// file's title label.
QWidget* linhaDensaDoPainel(QWidget* esquerda, const QString& titulo, const QString& sub,
                            const QColor& corDoTitulo, const QString& chave) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(chave);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 3, 0, 3);
    h->setSpacing(10);
    h->addWidget(esquerda, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    QLabel* t = componentes::textoSimples(titulo, 13.5, corDoTitulo);
    t->setObjectName(u"linha-titulo"_s);
    // A minimum of 1 and the Ignored policy keep a long title from forcing the panel wider; the
    // tooltip holds the full text.
    t->setMinimumWidth(1);
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    t->setToolTip(componentes::dicaLiteral(titulo));
    col->addWidget(t);
    if (!sub.isEmpty()) {
        QLabel* s = componentes::textoSimples(sub, 11.5, c.naSuperficieVariante);
        s->setObjectName(u"linha-subtitulo"_s);
        col->addWidget(s);
    }
    h->addLayout(col, 1);
    return w;
}

// A label that cuts its text with an ellipsis at the width it gets.
class RotuloCortadoDoPainel : public QLabel {
public:
    RotuloCortadoDoPainel(const QString& texto, const QString& estilo) : _texto(texto) {
        setStyleSheet(estilo);
        setTextFormat(Qt::PlainText);
        setMinimumWidth(1);
        // The text's own width must not drive the layout: resizeEvent changes the text, and
        // without this policy each cut would alter the width the label asks for.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(componentes::dicaLiteral(texto));
        setText(texto);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // Cuts from the kept full text and not from what is shown, so the lost letters come back
        // when the label grows.
        setText(fontMetrics().elidedText(_texto, Qt::ElideRight, width()));
    }

private:
    QString _texto;
};

// A link row: the whole row opens it.
class LinhaDeLinkDoPainel : public QWidget {
public:
    explicit LinhaDeLinkDoPainel(const QString& link) : _link(link) {
        const tema::Cores& c = tema::atual().cores();
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 3, 0, 3);
        h->setSpacing(10);
        h->addWidget(componentes::iconeFixo(u"link"_s, c.naSuperficieVariante, 20));
        h->addWidget(new RotuloCortadoDoPainel(link, componentes::estiloDeTextoSimples(13, c.primaria)), 1);
    }

protected:
    // The result is ignored: a link that abrirLink refuses simply does nothing when clicked.
    void mouseReleaseEvent(QMouseEvent*) override { painel_da_conversa::abrirLink(_link); }

private:
    QString _link;
};

// The 74 × 74 tile of an image: the image cropped to cover once loaded, an image icon meanwhile
// and when it cannot be.
class MiniaturaDoPainel : public QWidget {
public:
    explicit MiniaturaDoPainel(QWidget* pai = nullptr) : QWidget(pai) { setFixedSize(74, 74); }
    // Takes the image by value and schedules a repaint. A null image brings the icon back.
    void definir(QImage img) {
        _img = std::move(img);
        update();
    }
    bool carregada() const { return !_img.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath caminho;
        caminho.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(caminho, c.containerMaisAlto);
        // Leaving here also guards the divisions below, since a null image has a width and height
        // of 0.
        if (_img.isNull()) {
            recursos::iconeDaInterface(u"imagem"_s, c.naSuperficieVariante).paint(&p, QRect(25, 25, 24, 24));
            return;
        }
        p.setClipPath(caminho);
        const QSizeF s = _img.size();
        // The larger ratio makes the image cover the tile. For 300 × 150 the ratios are 0.247 and
        // 0.493; with 0.493 it is drawn 148 × 74 from x = -37, so the clip cuts 37 pixels off each
        // side.
        const qreal escala = std::max(74.0 / s.width(), 74.0 / s.height());
        const QSizeF d = s * escala;
        p.drawImage(QRectF(QPointF((74 - d.width()) / 2, (74 - d.height()) / 2), d), _img);
    }

private:
    QImage _img;
};

} // namespace

// The layout widget is made once and kept; _construir only hands it new content, which is why
// definirSala can call it again at will.
PainelDaConversa::PainelDaConversa(Entradas e, acoes_da_conversa::ServicosDasAcoes servicos, QWidget* pai)
    : QWidget(pai), _e(std::move(e)), _servicos(std::move(servicos)) {
    setObjectName(u"painel-da-conversa"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    _layout = new PainelLateralDeDados(this);
    col->addWidget(_layout);
    _construir();
}

// Coroutines still waiting hold their own copy of this flag, so it outlives the panel and tells
// them to leave its members alone.
PainelDaConversa::~PainelDaConversa() {
    *_vivo = false;
}

// Replaces the room only. The media lists and the callbacks in _e stay as given, so the media
// section is drawn again from the same items.
void PainelDaConversa::definirSala(Json sala) {
    _e.sala = std::move(sala);
    _construir();
}

// Asks for the account at the moment of the call, so a rebuild after an account switch marks the
// right person as "Você".
QString PainelDaConversa::_eu() const {
    return EquipeApi::contexto().capturar().idDaConta;
}

// Gathers the whole content in `d` and hands it over in one go at the end. What the person may not
// do is left out: an absent button or an empty callback is how a missing permission shows.
void PainelDaConversa::_construir() {
    const tema::Cores& c = tema::atual().cores();
    const Json& sala = _e.sala;
    const ConversaGerenciavel g{sala};
    const bool ehDireta = direta(sala);
    const bool online = contatoOnline(sala);
    const QString tipo = g.tipo();
    const QString nomeDaSala = g.nome();
    const QList<Json> pessoas = pessoasDe(sala);
    // The callbacks below hold this pointer and test it, as one may be called after the panel is
    // gone.
    QPointer<PainelDaConversa> eu(this);
    // Makes the callback of a button from an action name: it starts acao(name) and lets it run,
    // without waiting for the end.
    const auto rodar = [eu](const QString& acao) {
        return [eu, acao] {
            if (eu) assincrono::soltar(eu->acao(acao), u"[equipe] painel: "_s);
        };
    };

    ConteudoDoPainelLateral d;
    d.titulo = ehDireta ? idioma::t(u"Dados do contato"_s) : idioma::t(u"Dados da conversa"_s);
    FotoDaPessoa::Dados foto;
    // A channel shows its hash sign as the initial.
    foto.nome = tipo == u"canal" ? u"# "_s + nomeDaSala : nomeDaSala;
    foto.foto = textoNoPainel(sala, "foto");
    const Json* contato = json::campo(sala, "contato");
    // A direct room is pictured by its contact, so the contact's id goes along; other rooms, and a
    // direct one without a contact, use the room's id.
    foto.id = ehDireta && contato ? textoNoPainel(*contato, "id") : g.id();
    foto.tamanho = 112;
    foto.online = online;
    // An AI chat gets the sparkles icon and any other room that is neither direct nor a channel
    // the group icon. Direct rooms and channels set none and rely on the name.
    if (tipo == u"ia")
        foto.icone = recursos::iconeDaInterface(u"brilhos"_s, c.primaria);
    else if (!ehDireta && tipo != u"canal")
        foto.icone = recursos::iconeDaInterface(u"grupo"_s, c.primaria);
    d.avatar = new FotoDaPessoa(foto);
    d.avatar->setObjectName(u"painel-dados-avatar"_s);
    d.nome = tipo == u"canal" ? u"# "_s + nomeDaSala : nomeDaSala;
    d.subtitulo = painel_da_conversa::subtitulo(sala);
    if (online) d.corDoSubtitulo = QColor::fromRgba(kVerdeOnline);
    if (!ehDireta) d.descricao = textoNoPainel(sala, "descricao");
    // Without the right to manage, or in a direct room, both callbacks stay empty.
    if (g.podeGerenciar() && !ehDireta) {
        d.editarDescricao = [eu] {
            if (eu) assincrono::soltar(eu->editarDescricao(), u"[equipe] descrição: "_s);
        };
        d.mudarFoto = [eu] {
            if (eu) assincrono::soltar(eu->mudarFoto(), u"[equipe] foto da sala: "_s);
        };
    }

    if (g.temPessoas())
        d.acoesRapidas << AcaoRapidaDoPainel{u"grupo"_s, idioma::t(u"Pessoas"_s), rodar(u"pessoas"_s),
                                             u"painel-acao-pessoas"_s, false};
    // The same action name serves both states of these toggles: only the label, the icon where it
    // differs, and the last flag follow the room's current state.
    d.acoesRapidas << AcaoRapidaDoPainel{u"fixar"_s,
                                         g.fixada() ? idioma::t(u"Fixada"_s) : idioma::t(u"Fixar"_s),
                                         rodar(u"fixar"_s), u"painel-acao-fixar"_s, g.fixada()};
    d.acoesRapidas << AcaoRapidaDoPainel{g.silenciada() ? u"sinoRiscado"_s : u"sino"_s,
                                         g.silenciada() ? idioma::t(u"Silenciada"_s)
                                                        : idioma::t(u"Silenciar"_s),
                                         rodar(u"silenciar"_s), u"painel-acao-silenciar"_s, g.silenciada()};
    d.acoesRapidas << AcaoRapidaDoPainel{g.arquivada() ? u"desarquivar"_s : u"arquivar"_s,
                                         g.arquivada() ? idioma::t(u"Desarquivar"_s)
                                                       : idioma::t(u"Arquivar"_s),
                                         rodar(u"arquivar"_s), u"painel-acao-arquivar"_s, g.arquivada()};

    // Media, files and links.
    {
        QList<QWidget*> linhas;
        const MidiasDaConversa& m = _e.midias;
        if (m.total() == 0) {
            QLabel* nada =
                componentes::textoSimples(idioma::t(u"Nada enviado ainda."_s), 13, c.naSuperficieVariante);
            nada->setObjectName(u"painel-midia-vazia"_s);
            linhas << nada;
        }
        if (!m.imagens.isEmpty()) {
            auto* grade = new QWidget;
            grade->setObjectName(u"painel-miniaturas"_s);
            auto* h = new QHBoxLayout(grade);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            // Two rows of three: 74 wide tiles fit a 320 panel.
            auto* v = new QVBoxLayout;
            v->setSpacing(6);
            QHBoxLayout* fila = nullptr;
            for (qsizetype i = 0; i < std::min<qsizetype>(6, m.imagens.size()); ++i) {
                // Starts a row at images 0 and 3, so five images make a row of three and a row of
                // two.
                if (i % 3 == 0) {
                    fila = new QHBoxLayout;
                    fila->setSpacing(6);
                    v->addLayout(fila);
                }
                fila->addWidget(_miniatura(m.imagens[i]));
            }
            // Pushes the tiles of the last row to the left when it holds fewer than three.
            if (fila) fila->addStretch();
            h->addLayout(v);
            h->addStretch();
            linhas << grade;
        }
        for (qsizetype i = 0; i < std::min<qsizetype>(4, m.arquivos.size()); ++i) {
            const Json& a = m.arquivos[i];
            auto* w = linhaDensaDoPainel(componentes::iconeFixo(u"arquivo"_s, c.naSuperficieVariante, 20),
                                         textoNoPainel(a, "nome"), tamanhoEmKb(a), c.naSuperficie,
                                         u"painel-arquivo-"_s + QString::number(i));
            // Swaps the plain title for one that ends in an ellipsis, keeping its style and object
            // name so that lookups by name still work.
            if (auto* t = w->findChild<QLabel*>(u"linha-titulo"_s)) {
                auto* cortado = new RotuloCortadoDoPainel(textoNoPainel(a, "nome"), t->styleSheet());
                cortado->setObjectName(u"linha-titulo"_s);
                // replaceWidget searches nested layouts too, which is needed as the title sits in
                // the inner column. It hands back the old layout item, which the caller must
                // delete; the old label is not deleted with it, hence the deleteLater() that
                // follows.
                delete t->parentWidget()->layout()->replaceWidget(t, cortado);
                t->deleteLater();
            }
            linhas << w;
        }
        for (qsizetype i = 0; i < std::min<qsizetype>(4, m.links.size()); ++i) {
            auto* l = new LinhaDeLinkDoPainel(m.links[i]);
            l->setObjectName(u"painel-link-"_s + QString::number(i));
            linhas << l;
        }
        // The heading counts everything sent, not what is drawn: 30 images and 2 links show 32
        // above six tiles and two rows.
        auto* s = new SecaoDoPainel(idioma::t(u"Mídia, arquivos e links"_s), m.total(), linhas);
        s->setObjectName(u"painel-secao-midia"_s);
        d.secoes << s;
    }

    // People.
    if (g.temPessoas()) {
        QList<QWidget*> linhas;
        const QString eu2 = _eu();
        if (g.podeGerenciar()) {
            auto* badge = new QLabel;
            badge->setFixedSize(34, 34);
            badge->setAlignment(Qt::AlignCenter);
            badge->setPixmap(recursos::iconeDaInterface(u"pessoas"_s, c.primaria).pixmap(18, 18));
            badge->setStyleSheet(u"QLabel { background: %1; border-radius: 17px; }"_s.arg(
                tema::css(componentes::comAlfa(c.primaria, 0.12))));
            auto* botao = new QToolButton;
            botao->setObjectName(u"painel-adicionar-pessoas"_s);
            botao->setAutoRaise(true);
            botao->setCursor(Qt::PointingHandCursor);
            botao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            auto* dentro = linhaDensaDoPainel(badge, idioma::t(u"Adicionar pessoas"_s), {}, c.primaria,
                                              u"painel-adicionar"_s);
            auto* hb = new QHBoxLayout(botao);
            hb->setContentsMargins(0, 0, 0, 0);
            hb->addWidget(dentro);
            // The row is only the button's face: letting the mouse pass through it leaves hover
            // and clicks to the button around it.
            dentro->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A tool button takes its size hint from its own text and icon, not from a layout put
            // inside it. 40 is the 34 pixel badge plus the row's margins of 3 above and below.
            botao->setMinimumHeight(40);
            connect(botao, &QToolButton::clicked, this, [eu] {
                if (!eu) return;
                // The panel goes in as a parameter and not as a capture: parameters are copied
                // into the coroutine's frame, while captures would die with the lambda object at
                // the first wait.
                assincrono::soltar(
                    [](QPointer<PainelDaConversa> eu) -> QCoro::Task<> {
                        if (!eu->_servicos.abrirPessoas) co_return;
                        // Copied before the wait, because afterwards `eu` may be null and _vivo
                        // could not be reached through it.
                        const std::shared_ptr<bool> vivo = eu->_vivo;
                        auto abrindo = eu->_servicos.abrirPessoas(eu, eu->_e.sala);
                        co_await std::move(abrindo);
                        if (*vivo && eu) co_await eu->_mudou();
                    }(eu),
                    u"[equipe] painel, pessoas: "_s);
            });
            linhas << botao;
        }
        const QString dono = textoNoPainel(sala, "dono_conversa");
        // The first eight in the record's order; the section's action leads to the full list.
        for (qsizetype i = 0; i < std::min<qsizetype>(8, pessoas.size()); ++i) {
            const Json& p = pessoas[i];
            const QString id = textoNoPainel(p, "id");
            FotoDaPessoa::Dados f;
            f.nome = textoNoPainel(p, "nome");
            f.foto = textoNoPainel(p, "foto");
            f.id = id;
            f.tamanho = 34;
            f.online = marcadoNoPainel(p, "online");
            auto* av = new FotoDaPessoa(f);
            // The test for empty matters: with no account, a person whose id is missing would
            // otherwise match and be shown as "Você". The owner's test below guards the same way.
            const QString titulo = id == eu2 && !eu2.isEmpty() ? idioma::t(u"Você"_s) : f.nome;
            const QString sub = id == dono && !dono.isEmpty() ? idioma::t(u"Dono da conversa"_s)
                                : f.online                    ? idioma::t(u"online"_s)
                                                              : QString();
            linhas << linhaDensaDoPainel(av, titulo, sub, c.naSuperficie, u"painel-pessoa-"_s + id);
        }
        // No count is shown when the whole team is in the room. The link reads "Gerenciar" or "Ver
        // todas" by permission, but both run the same "pessoas" action.
        auto* s = new SecaoDoPainel(
            idioma::t(u"Pessoas"_s),
            marcadoNoPainel(sala, "toda_equipe") ? std::nullopt : std::optional<int>(int(contagemDe(sala))),
            linhas, g.podeGerenciar() ? idioma::t(u"Gerenciar"_s) : idioma::t(u"Ver todas"_s),
            rodar(u"pessoas"_s));
        s->setObjectName(u"painel-secao-pessoas"_s);
        d.secoes << s;
    }

    if (g.podeTirarDaEquipe())
        d.rodape << AcaoDoRodapeDoPainel{u"grupos"_s, idioma::t(u"Tirar da equipe"_s), rodar(u"tirar"_s),
                                         false, u"painel-tirar"_s};
    // Offered only when the caller supplied the dialog that picks a team and its people. Without a
    // source of teams the permission is judged against an empty list.
    if (_servicos.escolherEquipeEPessoas &&
        g.podeLevarParaEquipe(_servicos.equipes ? _servicos.equipes() : QList<ResumoEquipe>{}))
        d.rodape << AcaoDoRodapeDoPainel{u"grupos"_s, idioma::t(u"Levar para a equipe"_s), rodar(u"levar"_s),
                                         false, u"painel-levar"_s};
    if (tipo == u"canal" && g.souAdminDaEquipe())
        d.rodape << AcaoDoRodapeDoPainel{u"caixaArquivo"_s,
                                         g.canalArquivado()
                                             ? idioma::t(u"Desarquivar o canal para a equipe"_s)
                                             : idioma::t(u"Arquivar o canal para a equipe"_s),
                                         rodar(u"arquivar-canal"_s), false, u"painel-arquivar-canal"_s};
    if (g.podeSair())
        d.rodape << AcaoDoRodapeDoPainel{u"sair"_s, idioma::t(u"Sair da conversa"_s), rodar(u"sair"_s), true,
                                         u"painel-sair"_s};
    // Clears the conversation for this person alone, unlike the deletion offered below, so it does
    // not ask for podeExcluir().
    if (ehDireta || tipo == u"grupo")
        d.rodape << AcaoDoRodapeDoPainel{u"lixeira"_s, idioma::t(u"Excluir para mim"_s), rodar(u"limpar"_s),
                                         true, u"painel-limpar"_s};
    if (g.podeExcluir())
        d.rodape << AcaoDoRodapeDoPainel{
            u"lixeira"_s, tipo == u"canal" ? idioma::t(u"Excluir canal"_s) : idioma::t(u"Excluir conversa"_s),
            rodar(u"excluir"_s), true, u"painel-excluir"_s};
    if (_e.aoFechar) d.fechar = _e.aoFechar;
    _layout->definir(std::move(d));
}

// Returns the tile at once, with its icon, and fills it later from a download that runs on its
// own. Any failure on the way leaves the icon in place.
QWidget* PainelDaConversa::_miniatura(const Json& imagem) {
    auto* m = new MiniaturaDoPainel;
    const QString id = textoNoPainel(imagem, "id");
    m->setObjectName(u"painel-miniatura-"_s + id);
    const std::optional<EquipeApi::Credencial> cred = EquipeApi::credencialEmCache();
    const QString sala = ConversaGerenciavel{_e.sala}.id();
    // Only the kept credential: the panel never waits for one while it is built.
    if (!cred || !sala_page::idDeAnexoValido(id) || !ConversaGerenciavel{_e.sala}.idValido()) return m;
    const QUrl endereco(EquipeApi::enderecoDoAnexo(cred->baseUrl, sala, id));
    // A rebuild may discard this tile while its image is still coming; the pointer then turns null
    // and the bytes are dropped.
    QPointer<MiniaturaDoPainel> alvo(m);
    // Written as a lambda without captures, with all it needs as parameters, so that address and
    // key live in the coroutine's frame during the download.
    assincrono::soltar(
        [](QPointer<MiniaturaDoPainel> alvo, QUrl endereco, QByteArray chave) -> QCoro::Task<> {
            std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> preparar =
                [endereco, chave]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
                download_limitado::PedidoDeDownload p;
                p.endereco = endereco;
                p.cabecalhos = {{"Authorization", "Bearer " + chave}};
                // Caps the bytes taken, so an oversized attachment cannot fill memory for the sake
                // of a thumbnail.
                p.limite = sala_page::kMaiorAnexo;
                co_return p;
            };
            const std::optional<QByteArray> bytes = co_await download_limitado::baixar(
                std::move(preparar), {}, sala_page::kPrazoDoAnexoMs, nullptr);
            if (!alvo || !bytes) co_return;
            QBuffer buffer;
            buffer.setData(*bytes);
            QImageReader leitor(&buffer);
            // Asks the decoder for a reduced image, which spares memory on big photos. 148 is
            // twice the tile's side, enough for dense screens: 4000 × 3000 is read at about 197 ×
            // 148, still covering the tile. When the size cannot be known beforehand, the image is
            // read whole.
            if (leitor.size().isValid())
                leitor.setScaledSize(leitor.size().scaled(QSize(148, 148), Qt::KeepAspectRatioByExpanding));
            const QImage img = leitor.read();
            if (alvo && !img.isNull()) alvo->definir(img);
        }(alvo, endereco, cred->chave.toUtf8()),
        u"[equipe] painel, miniatura: "_s);
    return m;
}

// Hands the named action to executarAcaoDaConversa with two callbacks: one for a change, one for
// having left the room.
QCoro::Task<> PainelDaConversa::acao(QString nome) {
    QPointer<PainelDaConversa> eu(this);
    const std::shared_ptr<bool> vivo = _vivo;
    // Copied out of _e because leaving the room may close the sheet and destroy the panel before
    // the callback runs; unlike a change, leaving is still told then.
    const std::function<void()> aoSair = _e.aoSair;
    // The panel may be gone when the action ends; its change is then not told.
    auto executando = acoes_da_conversa::executarAcaoDaConversa(
        this, nome, _e.sala, _servicos, {},
        [eu, vivo] {
            if (*vivo && eu) assincrono::soltar(eu->_mudou(), u"[equipe] painel: "_s);
        },
        [aoSair] {
            if (aoSair) aoSair();
        });
    co_await std::move(executando);
}

// The common end of every change: tells the caller first, then redraws from a fresh record if
// there is a way to get one.
QCoro::Task<> PainelDaConversa::_mudou() {
    const std::shared_ptr<bool> vivo = _vivo;
    if (_e.aoMudar) _e.aoMudar();
    // Tested right after the callback, since the caller may have destroyed the panel in it;
    // reading _e.recarregar would then touch freed memory.
    if (!*vivo || !_e.recarregar) co_return;
    auto recarregando = _e.recarregar();
    const std::optional<Json> nova = co_await std::move(recarregando);
    // No record, or an empty one, keeps the present drawing, so a failed reload does not blank the
    // panel.
    if (*vivo && nova && nova->is_object() && !nova->empty()) definirSala(*nova);
}

// Picks a file, reads it on a worker, sends it as Base64 and then refreshes the box and the panel.
// After each wait it checks again that the account is the same, and that the panel lives before
// using it.
QCoro::Task<> PainelDaConversa::mudarFoto() {
    const GuardaDoPainel g{this};
    const std::shared_ptr<bool> vivo = _vivo;
    const ConversaGerenciavel c{_e.sala};
    if (!g.mesmaConta()) co_return;
    auto escolhendo = logo_da_equipe::seletorDeArquivo()(this);
    const std::optional<QString> caminho = co_await std::move(escolhendo);
    // Dismissing the picker, an empty path, a closed panel and a changed account all end the edit
    // without a notice.
    if (!caminho || caminho->isEmpty() || !*vivo || !g.mesmaConta()) co_return;
    bool grande = false;
    QByteArray bytes;
    try {
        const QString arq = *caminho;
        // The length first: a huge file is refused without being read, then the read itself
        // stops at the cap (a file that grew meanwhile is refused too).
        bytes = co_await nucleo::executar([arq, &grande](nucleo::Andamento&) {
            // A file of exactly 4,194,304 bytes passes this test; one byte more is refused.
            if (QFileInfo(arq).size() > kMaiorFoto) {
                grande = true;
                return QByteArray();
            }
            try {
                // The excess is caught inside the worker and turned into the flag, so the person
                // gets the notice about size and not the general error text from the outer catch.
                return nucleo::lerArquivoEscolhido(arq, kMaiorFoto);
            } catch (const nucleo::LeituraExcedida&) {
                grande = true;
                return QByteArray();
            }
        });
    } catch (...) {
        if (*vivo) g.avisar(equipe_page::textoDoErroDaEquipe(std::current_exception()));
        co_return;
    }
    if (!*vivo || !g.mesmaConta()) co_return;
    if (grande) {
        g.avisar(idioma::t(u"Anexo grande demais (até 4 MB)."_s));
        co_return;
    }
    // Checked before the id becomes part of the request's path.
    if (!c.idValido()) {
        g.avisar(equipe_page::textoDoErroDaEquipe(std::runtime_error("id da sala")));
        co_return;
    }
    // Base64 turns 3 bytes into 4 characters, so a photo at the cap travels as about 5.6 million
    // characters. The type comes from the file's name, not from its bytes.
    const Json corpo{{"foto", Json{{"base64", bytes.toBase64().toStdString()},
                                   {"tipo", json::js(tipoDaFoto(QFileInfo(*caminho).fileName()))}}}};
    // Taken before the request, because _servicos belongs to the panel, which may be gone when the
    // answer comes. The box itself must outlive the request.
    CaixaDaEquipe& caixa = _servicos.caixa;
    try {
        auto pedindo = EquipeApi::pedir("PATCH", u"/sala/"_s + c.id(), corpo);
        co_await std::move(pedindo);
    } catch (...) {
        if (*vivo && g.mesmaConta()) g.avisar(equipe_page::textoDoErroDaEquipe(std::current_exception()));
        co_return;
    }
    if (!g.mesmaConta()) co_return;
    // Done even when the panel was closed meanwhile: the room has changed on the server and the
    // box must not keep the old state. Only the redraw below needs the panel alive.
    caixa._reiniciar();
    if (*vivo) co_await _mudou();
}

// Follows the same course as mudarFoto, with a text prompt that opens on the present description
// in place of the file.
QCoro::Task<> PainelDaConversa::editarDescricao() {
    const GuardaDoPainel g{this};
    const std::shared_ptr<bool> vivo = _vivo;
    const ConversaGerenciavel c{_e.sala};
    if (!g.mesmaConta()) co_return;
    auto pedindo = acoes_da_conversa::pedirTexto(this, idioma::t(u"Descrição"_s), idioma::t(u"Descrição"_s),
                                                 textoNoPainel(_e.sala, "descricao"));
    const std::optional<QString> texto = co_await std::move(pedindo);
    // Only a dismissed prompt ends here. An empty text goes on and is sent, which is how a
    // description is erased.
    if (!texto || !*vivo || !g.mesmaConta()) co_return;
    if (!c.idValido()) {
        g.avisar(equipe_page::textoDoErroDaEquipe(std::runtime_error("id da sala")));
        co_return;
    }
    CaixaDaEquipe& caixa = _servicos.caixa;
    try {
        auto enviando =
            EquipeApi::pedir("PATCH", u"/sala/"_s + c.id(), Json{{"descricao", json::js(texto->trimmed())}});
        co_await std::move(enviando);
    } catch (...) {
        if (*vivo && g.mesmaConta()) g.avisar(equipe_page::textoDoErroDaEquipe(std::current_exception()));
        co_return;
    }
    if (!g.mesmaConta()) co_return;
    caixa._reiniciar();
    if (*vivo) co_await _mudou();
}

namespace perfil_da_conversa {

// Waits until the sheet closes. It sets neither aoMudar nor aoFechar, so a change reaches the
// panel through `recarregar` alone and the panel gets no close callback of its own.
QCoro::Task<std::optional<QString>>
mostrarPerfilDaConversa(QWidget* contexto, MidiasDaConversa midias,
                        std::function<QCoro::Task<std::optional<Json>>()> recarregar, Json sala,
                        acoes_da_conversa::ServicosDasAcoes servicos) {
    QPointer<QWidget> onde(contexto);
    const int alturaDaJanela = contexto && contexto->window() ? contexto->window()->height() : 720;
    auto abrindo = largura::abrirPainel(
        contexto,
        [&](largura::Painel& painel) -> QWidget* {
            // The sheet may be gone when the action ends, so the callback tests the pointer before
            // closing it.
            QPointer<largura::Painel> p(&painel);
            PainelDaConversa::Entradas e;
            e.sala = sala;
            e.midias = midias;
            e.recarregar = recarregar;
            // Closing with this value is what tells leaving or deleting apart from a plain
            // dismissal once the wait below ends.
            e.aoSair = [p] {
                if (p) p->fechar(QVariant(u"saiu"_s));
            };
            auto* w = new PainelDaConversa(std::move(e), servicos);
            w->setObjectName(u"equipe-perfil"_s);
            // 86% of the window's height, at most 720: a window 810 high gives 696, one 900 high
            // gives 774 and so 720. With no window the height is taken as 720, which gives 619.
            w->setMinimumHeight(std::min(720, int(alturaDaJanela * 0.86)));
            return w;
        },
        largura::OpcoesDoPainel{680, 720, true});
    const std::optional<QVariant> r = co_await std::move(abrindo);
    if (r && r->toString() == u"saiu") co_return u"saiu"_s;
    co_return std::nullopt;
}

} // namespace perfil_da_conversa
