/*
 * Gathers what is known about a folder or project, shows it in a dropdown card and lets the
 * connection be renamed. `fatosDe` collects facts through the replaceable functions of
 * `ServicosDaFicha`; pure functions turn them into a state, rows and chips, which `FichaDaPasta`
 * lays out. `fichaDaPasta` runs the sequence: cloud state, card, metrics, and the rename dialog if
 * the card closes with that answer. Metrics arrive while the card is open, so `mostrarMetricas`
 * replaces the loading line and signals the panel to measure itself again. Widgets are held
 * through `QPointer` because they may be gone when a coroutine resumes.
 */
#include "ui/navegacao/ficha_da_pasta.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/tarefas/objetivo_conversa.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Colours are read from the current theme at each call and then written into style sheets and
// pixmaps, so widgets that are already built keep the colours they were given.
QColor corDe(CorDaFicha cor) {
    const tema::Cores& c = tema::atual().cores();
    switch (cor) {
    case CorDaFicha::primaria:
        return c.primaria;
    case CorDaFicha::secundaria:
        return c.secundaria;
    case CorDaFicha::terciaria:
        // The tertiary colour can be invalid in a theme; the secondary one then takes its place.
        return c.terciaria.isValid() ? c.terciaria : c.secundaria;
    case CorDaFicha::verde:
        return QColor(tema::fixas::encontrado);
    case CorDaFicha::laranja:
        return QColor(0xFFEA580C);
    case CorDaFicha::neutra:
        return c.naSuperficieVariante;
    case CorDaFicha::erro:
        return c.erro;
    }
    // Reached by a value that has no case above, so the function still returns a usable colour.
    return c.primaria;
}

// The font of a text role: set on the widget and in its style sheet, where the
// application's sheet would otherwise impose its own size.
void aplicarFonte(QWidget* w, double tamanho, int peso, const QColor& cor) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    // Rounded to whole pixels: at text scale 1 a size of 11.5 becomes 12 and 12.5 becomes 13. The
    // same rounded number goes into the font and the style sheet, so the two cannot disagree.
    const int px = qRound(tamanho * tema::atual().escalaTexto());
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(peso));
    w->setFont(f);
    w->setStyleSheet(
        u"color: %1; font-size: %2px; font-weight: %3;"_qs.arg(tema::css(cor)).arg(px).arg(peso));
}

using componentes::comAlfa;

QWidget* _tagFicha(const QString& icone, const QString& texto, CorDaFicha cor) {
    const QColor c = corDe(cor);
    // Created without a parent, so the caller has to hand the tag to a layout or a `Corrida`,
    // which then owns it.
    auto* tag = new QFrame;
    tag->setObjectName(u"tag"_qs);
    tag->setAttribute(Qt::WA_StyledBackground);
    tag->setStyleSheet(
        u"QFrame#tag { background: %1; border-radius: 9px; }"_qs.arg(tema::css(comAlfa(c, 0.14))));
    auto* linha = new QHBoxLayout(tag);
    linha->setContentsMargins(8, 3, 10, 3);
    linha->setSpacing(5);
    auto* i = new QLabel;
    i->setPixmap(recursos::iconeDaInterface(icone, c).pixmap(14, 14));
    linha->addWidget(i);
    QLabel* t = componentes::rotuloDeTexto(texto);
    t->setObjectName(u"texto"_qs);
    aplicarFonte(t, 12, QFont::DemiBold, c);
    linha->addWidget(t);
    return tag;
}

QWidget* _metricaFicha(const ChipDaFicha& chip) {
    QWidget* w = _tagFicha(chip.icone, chip.texto, chip.cor);
    w->setObjectName(u"tag"_qs);
    w->setProperty("chip", true);
    return w;
}

QWidget* _linhaFicha(const QString& rotulo, const QString& valor, bool compacta = false) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"linha-da-ficha"_qs);
    auto* linha = new QHBoxLayout(w);
    linha->setContentsMargins(0, compacta ? 1 : 3, 0, compacta ? 1 : 3);
    linha->setSpacing(8);
    const double tamanho = compacta ? 11.5 : 12.5;
    QLabel* r = componentes::rotuloDeTexto(rotulo);
    r->setObjectName(u"rotulo"_qs);
    // Rows are separate widgets that share no grid, so one fixed width for the name is what lines
    // up their values.
    r->setFixedWidth(116);
    // A longer name ("Último checkpoint", and most names in other languages) wraps instead of being cut.
    r->setWordWrap(true);
    aplicarFonte(r, tamanho, QFont::Normal, c.naSuperficieVariante);
    r->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    linha->addWidget(r);
    QLabel* v = componentes::rotuloDeTexto(valor);
    v->setObjectName(u"valor"_qs);
    aplicarFonte(v, tamanho, QFont::DemiBold, c.naSuperficie);
    v->setWordWrap(true);
    // On the name's line, also when either wraps.
    v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);

    linha->addWidget(v, 1);
    return w;
}

// The card's scroll view: as tall as the card while it fits, never scrolling sideways.
class RolagemDaFicha : public QScrollArea {
public:
    RolagemDaFicha() {
        // The card is resized to the width of the viewport, so its text wraps there and nothing
        // depends on the horizontal bar that is switched off below.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_qs);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override {
        QWidget* w = widget();
        if (!w) return 0;
        // Wrapped rows make a narrower card taller, so the card is asked for its height at this
        // exact width. Its minimum hint acts as a floor.
        const int h = w->hasHeightForWidth() ? w->heightForWidth(largura) : w->sizeHint().height();
        return std::max(h, w->minimumSizeHint().height());
    }
    // Measured at 420, the width that `fichaDaPasta` also passes to `abrirDropdown`; a change to
    // one belongs in the other too.
    QSize sizeHint() const override { return {420, heightForWidth(420)}; }
};

// A row of widgets that wraps: chips laid out left to right, as many per line as fit.
class Corrida : public QWidget {
public:
    // The chips become children of this widget and are destroyed with it. There is no layout
    // inside: `_dispor` places them by hand.
    explicit Corrida(QList<QWidget*> itens) : _itens(std::move(itens)) {
        for (QWidget* w : _itens)
            w->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures without moving a chip, because a layout may ask about several widths before it
    // settles on one.
    int heightForWidth(int largura) const override { return _dispor(largura, false); }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    // Chips get their geometry here, at the final width. It comes from the same pass as
    // `heightForWidth`, so the height promised to the layout matches the lines really used.
    void resizeEvent(QResizeEvent*) override { _dispor(width(), true); }

private:
    // Returns the total height and, with `aplicar`, also places the chips. For a width of 300 and
    // chips 120, 100 and 90 wide, each 22 high, the first two go at x = 0 and 126. The third would
    // end at 232 + 90 = 322, so it starts a new line at y = 28, and the result is 28 + 22 = 50. An
    // empty list gives 0.
    int _dispor(int largura, bool aplicar) const {
        int x = 0, y = 0, alturaDaLinha = 0;
        for (QWidget* w : _itens) {
            const QSize s = w->sizeHint();
            // The test on `x` keeps a chip wider than the whole row on its current line. Without
            // it, such a chip in first place would leave a blank gap above itself.
            if (x > 0 && x + s.width() > largura) {
                x = 0;
                y += alturaDaLinha + 6;
                alturaDaLinha = 0;
            }
            if (aplicar) w->setGeometry(x, y, s.width(), s.height());
            x += s.width() + 6;
            alturaDaLinha = std::max(alturaDaLinha, s.height());
        }
        return y + alturaDaLinha;
    }
    QList<QWidget*> _itens;
};

} // namespace

// ----- pure parts -----

namespace ficha_da_pasta {

// Takes milliseconds since the Unix epoch and shows the day in this device's time zone, so one
// instant can read as different dates on two devices.
QString _dataCurta(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"dd/MM/yyyy"_qs);
}

QString _dataHoraCurta(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"dd/MM/yyyy · HH:mm"_qs);
}

// Returns the untranslated text, which the card passes through `idioma::t`. The remote and shared
// tests come before `daqui`, so that flag decides just between the two kinds of plain folder
// project. A folder without a project is simply "Pasta".
QString tipoProjetoNaFicha(bool daqui, const std::optional<Projeto>& projeto) {
    if (!projeto) return u"Pasta"_qs;
    if (projeto->remoto()) return u"Projeto remoto (SSH)"_qs;
    if (projeto->naRede()) return u"Projeto compartilhado por outro aparelho"_qs;
    return daqui ? u"Projeto neste aparelho"_qs : u"Projeto de outro aparelho"_qs;
}

// Prefers the recorded owner, then guesses from the shape of the path, then falls back to a
// general name. Unlike the type text, the fallbacks are translated here, because the card
// translates the labels of its rows but not their values.
QString nomeDoAparelho(const std::optional<Projeto>& projeto) {
    if (projeto && !projeto->dono.trimmed().isEmpty()) return projeto->dono.trimmed();
    if (projeto && projeto::caminhoPareceWindows(projeto->caminho))
        return idioma::t(u"Computador Windows"_qs);
    return idioma::t(u"Outro aparelho"_qs);
}

// Picks the first state that applies, with the SSH case settled before the others. A cloud-hosted
// project whose state could not be read is shown as unavailable, not as disconnected. If the
// look-up worked but found no session, `estadoNuvem` holds a text and `conectado` is false, so the
// result is "Desconectado".
EstadoDaFicha estadoDaFicha(const FatosDaFicha& f) {
    if (f.projeto && f.projeto->remoto()) {
        if (projeto::hospedadoNaNuvem(*f.projeto) && !f.estadoNuvem)
            return {u"Estado indisponível"_qs, CorDaFicha::neutra, u"nuvem"_qs};
        if (f.conectado) return {u"Conectado"_qs, CorDaFicha::verde, u"marcado"_qs};
        return {u"Desconectado"_qs, CorDaFicha::erro, u"nuvem"_qs};
    }
    if (f.projeto && f.projeto->naRede()) return {u"Compartilhado"_qs, CorDaFicha::verde, u"computador"_qs};
    if (f.daqui) return {u"Neste aparelho"_qs, CorDaFicha::verde, u"computador"_qs};
    return {u"Outro aparelho"_qs, CorDaFicha::neutra, u"computador"_qs};
}

// Builds the rows in display order and leaves out those whose fact is absent, so the card shows no
// empty values. Labels stay untranslated for the card to translate; values that need it are
// translated here.
QList<LinhaDaFicha> linhas(const FatosDaFicha& f) {
    QList<LinhaDaFicha> r;
    r << LinhaDaFicha{u"Conversas"_qs, QString::number(f.contagem)};
    if (f.maisAntigaMs) r << LinhaDaFicha{u"Mais antiga"_qs, _dataCurta(*f.maisAntigaMs)};
    if (f.ultimaAtividadeMs) r << LinhaDaFicha{u"Última atividade"_qs, _dataHoraCurta(*f.ultimaAtividadeMs)};
    const bool ssh = f.projeto && f.projeto->remoto();
    // A project counts as local when it is neither SSH nor shared. It may still belong to another
    // device, and then `daqui` is false and the device and folder rows change accordingly.
    const bool local = f.projeto && !f.projeto->remoto() && !f.projeto->naRede();
    if (ssh && f.ultimaConexaoMs) r << LinhaDaFicha{u"Última conexão"_qs, _dataHoraCurta(*f.ultimaConexaoMs)};
    if (local && !f.daqui) r << LinhaDaFicha{u"Aparelho"_qs, nomeDoAparelho(f.projeto)};
    if (f.projeto && !f.projeto->caminho.isEmpty())
        r << LinhaDaFicha{local && !f.daqui ? u"Pasta no aparelho"_qs : u"Pasta"_qs, f.projeto->caminho};
    if (ssh) {
        r << LinhaDaFicha{u"Servidor"_qs, f.projeto->usuario + u"@"_qs + f.projeto->host};
        r << LinhaDaFicha{u"Hospedado por"_qs, idioma::t(projeto::hostRotulo(*f.projeto))};
    }
    if (f.missao) {
        r << LinhaDaFicha{u"Ciclo"_qs, QString::number(f.missao->ciclo) + u" · "_qs +
                                           objetivo_conversa::estadoDaTarefaLonga(*f.missao)};
        // The executor's readable name (its identity for a mission recorded before it had one).
        const QString executor = f.missao->executor.trimmed().isEmpty() ? f.missao->executorId.trimmed()
                                                                        : f.missao->executor.trimmed();
        if (!executor.isEmpty()) r << LinhaDaFicha{u"Executor"_qs, executor};
        if (!f.missao->ultimoCheckpoint.trimmed().isEmpty())
            r << LinhaDaFicha{u"Último checkpoint"_qs, f.missao->ultimoCheckpoint.trimmed()};
        if (!f.missao->proximoPasso.trimmed().isEmpty())
            r << LinhaDaFicha{u"Próximo passo"_qs, proximoPassoLegivel(f.missao->proximoPasso)};
    }
    // A count of zero adds no row, unlike the conversation count at the top, which is shown even
    // when it is 0.
    if (f.tarefas > 0) r << LinhaDaFicha{u"Tarefas"_qs, QString::number(f.tarefas)};
    return r;
}

// Makes one chip for each measure that is present. An absent optional means not measured and gives
// no chip, while a measured zero is still shown.
QList<ChipDaFicha> chips(const MetricasProjeto& m) {
    QList<ChipDaFicha> r;
    // A partial count is a lower bound and gets a plus sign: 5000 files in a scan that stopped
    // early read "5000+" before the word for files.
    if (m.arquivos)
        r << ChipDaFicha{u"documento"_qs,
                         QString::number(*m.arquivos) + (m.parcial ? u"+"_qs : QString()) + u" "_qs +
                             idioma::t(u"arquivos"_qs),
                         CorDaFicha::primaria};
    if (m.bytes)
        r << ChipDaFicha{u"pasta"_qs,
                         metricas_projeto::formatarBytesProjeto(*m.bytes) + u" "_qs +
                             idioma::t(u"no projeto"_qs),
                         CorDaFicha::secundaria};
    if (m.bytesLivres)
        r << ChipDaFicha{u"servidor"_qs,
                         metricas_projeto::formatarBytesProjeto(*m.bytesLivres) + u" "_qs +
                             idioma::t(u"livres"_qs),
                         CorDaFicha::verde};
    if (m.sistema && !m.sistema->trimmed().isEmpty())
        r << ChipDaFicha{u"computador"_qs, m.sistema->trimmed(), CorDaFicha::terciaria};
    if (m.arquitetura && !m.arquitetura->trimmed().isEmpty())
        r << ChipDaFicha{u"memoria"_qs, m.arquitetura->trimmed(), CorDaFicha::neutra};
    // Zero local changes still give a chip, in green; any other number turns it orange.
    if (m.alteracoesLocais)
        r << ChipDaFicha{u"editar"_qs,
                         QString::number(*m.alteracoesLocais) + u" "_qs + idioma::t(u"alterações locais"_qs),
                         *m.alteracoesLocais != 0 ? CorDaFicha::laranja : CorDaFicha::verde};
    return r;
}

// Looks up the state of one host in the account's session reply. A malformed reply and a host that
// is not listed both give "sem sessão", so a caller who gets text back knows that the look-up
// itself was answered.
QString estadoDaNuvemDe(const Json& resposta, const QString& host) {
    QString estado = u"sem sessão"_qs;
    const Json* dados = resposta.is_object() ? json::campo(resposta, "data") : nullptr;
    if (!dados || !dados->is_array()) return estado;
    for (const Json& e : *dados) {
        if (!e.is_object()) continue;
        const Json* h = json::campo(e, "host");
        if (!h || json::formaDeTexto(*h) != host) continue;
        const Json* est = json::campo(e, "estado");
        // The loop goes on after a match, so the last entry for a host wins. An entry without a
        // state gives an empty text, which `fichaDaPasta` does not count as connected.
        estado = est ? json::formaDeTexto(*est) : QString();
    }
    return estado;
}

// Collects what can be known without waiting. The service functions may be unset, and each is
// tested before use, so its fact then keeps a default. `contagem` is taken as the caller gives it
// and is not recounted from the conversations. For a cloud-hosted project `fichaDaPasta` fills in
// the connection state afterwards.
FatosDaFicha fatosDe(const QString& pasta, const std::optional<Projeto>& projeto, int contagem,
                     const ServicosDaFicha& s) {
    FatosDaFicha f;
    f.pasta = pasta;
    f.projeto = projeto;
    f.contagem = contagem;
    const QList<Conversation> todas = s.conversas ? s.conversas() : QList<Conversation>();
    const QString aberta = s.conversaAberta ? s.conversaAberta() : QString();
    std::optional<Conversation> escolhida;
    for (const Conversation& c : todas) {
        if (c.projeto != pasta) continue;
        // The first conversation of the folder sets both times, and later ones move them outward.
        // With creation times 300, 100 and 200, the oldest goes 300, 100, 100. A folder with no
        // conversations leaves both unset and their rows out.
        f.maisAntigaMs = f.maisAntigaMs ? std::min(*f.maisAntigaMs, c.createdAt) : c.createdAt;
        f.ultimaAtividadeMs = f.ultimaAtividadeMs ? std::max(*f.ultimaAtividadeMs, c.updatedAt) : c.updatedAt;
        if (c.id == aberta) escolhida = c;
    }
    // The mission and the tasks come from a single conversation: the open one if it lies in this
    // folder, else the one updated last. On equal times the earlier one in the list stays, because
    // the comparison is strict.
    if (!escolhida)
        for (const Conversation& c : todas)
            if (c.projeto == pasta && (!escolhida || c.updatedAt > escolhida->updatedAt)) escolhida = c;
    if (escolhida) {
        if (s.missaoDe) f.missao = s.missaoDe(escolhida->id);
        if (s.tarefasDe) f.tarefas = s.tarefasDe(escolhida->id);
    }
    // A bare folder without a project counts as being on this device, and so does a project when
    // no service can tell.
    f.daqui = !projeto || (s.daquiMesmo ? s.daquiMesmo(*projeto) : true);
    if (projeto && projeto->remoto()) {
        if (s.ultimaConexao) f.ultimaConexaoMs = s.ultimaConexao(*projeto);
        // Cloud-hosted projects are left out here, because their connection state comes from the
        // account's session list and not from a terminal on this device.
        if (!projeto::hospedadoNaNuvem(*projeto) && s.conectadoSsh) f.conectado = s.conectadoSsh(*projeto);
    }
    return f;
}

} // namespace ficha_da_pasta

// ----- the lookups of the running system -----

namespace {

// The account's cloud sessions; none without a sync provider.
QCoro::Task<std::optional<Json>> sessoesDaNuvemDaConta(Provedores& provedores) {
    const std::optional<ProviderProfile> perfil = provedores.provedorDaSincronia();
    if (!perfil) co_return std::nullopt;
    const QString chave = co_await provedores.chaveDoPerfil(perfil->id);
    // The client is a local of the coroutine, so it stays alive in the frame until the reply has
    // come in.
    ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    co_return co_await cliente.nuvemSessoes();
}

// Measures a place: an SSH project through the live connection to its server (none is opened
// for it); a shared folder through the paired device's folder client; else this device's folder.
QCoro::Task<std::optional<MetricasProjeto>> metricasDe(Terminais& terminais, PastasEmRede& pastas,
                                                       Projeto p) {
    // The project was passed by value, so it survives the waits below. The two registries are
    // references and have to outlive the measurement.
    if (p.remoto()) {
        const auto terminal = terminais.conectadoEm(p.host, p.usuario, p.porta);
        // Holding the shared pointer keeps the SSH client alive during the measurement, even if
        // the terminal lets go of it meanwhile. Without a connected terminal the result is empty,
        // and the card shows its note on unavailable metrics.
        const std::shared_ptr<ClienteSsh> cliente = terminal ? terminal->clienteSsh() : nullptr;
        if (!cliente) co_return std::nullopt;
        co_return co_await metricas_projeto::coletarMetricasProjetoSsh(cliente, p.caminho);
    }
    if (p.naRede()) {
        const std::shared_ptr<ClienteDePasta> cliente = pastas.de(p);
        if (!cliente) co_return std::nullopt;
        co_return co_await cliente->metricas(p.caminho);
    }
    co_return co_await metricas_projeto::coletarMetricasProjetoLocal(p.caminho);
}

} // namespace

// Binds each look-up to the live registries. The lambdas keep references, so the registries must
// outlive every copy of the returned functions. `reconstruir` is not set here; whoever wants a
// rebuild after a rename has to add it.
ServicosDaFicha ServicosDaFicha::doSistema(RegistrosDaFicha r) {
    ServicosDaFicha s;
    s.conversas = [&lista = r.lista] { return lista.conversas(); };
    s.conversaAberta = [&aberta = r.aberta] {
        const auto& c = aberta.atual();
        return c ? c->id : QString();
    };
    s.missaoDe = [&missoes = r.missoes](QString id) { return missoes.daConversa(id); };
    s.tarefasDe = [&tarefas = r.tarefas](QString id) {
        // Counts by walking through all tasks on each call, whatever their state.
        int n = 0;
        for (const Tarefa& t : tarefas.tudo())
            if (t.conversaId == id) ++n;
        return n;
    };
    s.sessoesDaNuvem = [&provedores = r.provedores] { return sessoesDaNuvemDaConta(provedores); };
    s.daquiMesmo = [&projetos = r.projetos](const Projeto& p) { return projetos.daquiMesmo(p); };
    s.ultimaConexao = [&store = r.store](const Projeto& p) -> std::optional<qint64> {
        return store.readSshLastConnection(p.host, p.porta, p.usuario);
    };
    s.conectadoSsh = [&terminais = r.terminais](const Projeto& p) {
        const auto t = terminais.terminalEm(p.host, p.usuario, p.porta);
        return t && t->conectado();
    };
    s.metricas = [&terminais = r.terminais, &pastas = r.pastasEmRede](Projeto p) {
        return metricasDe(terminais, pastas, std::move(p));
    };
    s.renomearConexao = [&projetos = r.projetos](const Projeto& p, QString texto) {
        // Trimmed before the length test, so outer spaces do not count towards the 60. A blank
        // text passes and stores an empty nickname. Too long a text throws before anything is
        // registered.
        const QString apelido = texto.trimmed();
        if (apelido.size() > 60) throw ErroDeArgumento(u"Apelido muito longo (máximo 60 caracteres)."_qs);
        bool achou = false;
        for (Projeto registrado : projetos.todos()) {
            // Every registered project with the same stable identity gets the nickname, not just
            // the first match. The loop variable is a copy, so the change takes effect through
            // `registrar`.
            if (registrado.identidadeEstavel() != p.identidadeEstavel()) continue;
            registrado.apelido = apelido;
            projetos.registrar(registrado);
            achou = true;
        }
        // With no match nothing has been registered, and the error tells the user so instead of
        // letting the rename pass in silence.
        if (!achou) throw ErroDeArgumento(u"Não achei essa conexão para renomear."_qs);
    };
    return s;
}

// ----- the card -----

FichaDaPasta::FichaDaPasta(const FatosDaFicha& f, QWidget* pai) : QWidget(pai) {
    setObjectName(u"ficha-da-pasta"_qs);
    const tema::Cores& c = tema::atual().cores();
    const bool ssh = f.projeto && f.projeto->remoto();
    const bool rede = f.projeto && f.projeto->naRede();
    // One accent for the kind of place colours the tile, its icon and the type tag: SSH first,
    // then shared, then everything else.
    const CorDaFicha acento = ssh    ? CorDaFicha::terciaria
                              : rede ? CorDaFicha::secundaria
                                     : CorDaFicha::primaria;
    const QColor corAcento = corDe(acento);

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(18, 16, 18, 16);
    coluna->setSpacing(10);

    auto* cabecalho = new QHBoxLayout;
    cabecalho->setSpacing(12);
    auto* ladrilho = new QLabel;
    ladrilho->setFixedSize(40, 40);
    ladrilho->setAlignment(Qt::AlignCenter);
    ladrilho->setStyleSheet(
        u"background: %1; border-radius: 11px;"_qs.arg(tema::css(comAlfa(corAcento, 0.16))));
    ladrilho->setPixmap(recursos::iconeDaInterface(ssh    ? u"servidor"_qs
                                                   : rede ? u"rede"_qs
                                                          : u"pasta"_qs,
                                                   corAcento)
                            .pixmap(22, 22));
    cabecalho->addWidget(ladrilho, 0, Qt::AlignTop);
    QLabel* titulo = componentes::rotuloDeTexto(f.projeto ? projeto::nomeVisivel(*f.projeto) : f.pasta);
    titulo->setObjectName(u"titulo"_qs);
    aplicarFonte(titulo, 16, QFont::Bold, c.naSuperficie);
    titulo->setWordWrap(true);
    // Leaves room for two lines of the title plus 2 px; what a longer name wraps beyond that is
    // cut off, so the header stays low.
    titulo->setMaximumHeight(QFontMetrics(titulo->font()).lineSpacing() * 2 + 2);
    cabecalho->addWidget(titulo, 1);
    // A bare folder has no connection to rename, so the pencil appears just for a project. The
    // button only emits `renomear`; `fichaDaPasta` closes the panel and opens the dialog.
    if (f.projeto) {
        auto* lapis = componentes::botaoDeIcone(u"editar"_qs, idioma::t(u"Renomear esta conexão"_qs));
        lapis->setObjectName(u"renomear-conexao"_qs);
        connect(lapis, &QToolButton::clicked, this, &FichaDaPasta::renomear);
        cabecalho->addWidget(lapis, 0, Qt::AlignTop);
    }
    coluna->addLayout(cabecalho);

    const EstadoDaFicha estado = ficha_da_pasta::estadoDaFicha(f);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(6);
    QWidget* tipo =
        _tagFicha(u"pasta"_qs, idioma::t(ficha_da_pasta::tipoProjetoNaFicha(f.daqui, f.projeto)), acento);
    tipo->setObjectName(u"tag-tipo"_qs);
    tags->addWidget(tipo);
    QWidget* est = _tagFicha(estado.icone, idioma::t(estado.rotulo), estado.cor);
    est->setObjectName(u"tag-estado"_qs);
    tags->addWidget(est);
    tags->addStretch();
    coluna->addLayout(tags);
    coluna->addWidget(componentes::divisor());

    for (const LinhaDaFicha& l : ficha_da_pasta::linhas(f))
        coluna->addWidget(_linhaFicha(idioma::t(l.rotulo), l.valor));

    // The metrics get an area of their own, so that `mostrarMetricas` can empty and refill it
    // without touching the rows above.
    _areaDasMetricas = new QWidget;
    _areaDasMetricas->setObjectName(u"metricas"_qs);
    _colunaDasMetricas = new QVBoxLayout(_areaDasMetricas);
    _colunaDasMetricas->setContentsMargins(0, 6, 0, 0);
    _colunaDasMetricas->setSpacing(6);
    auto* barra = new QProgressBar;
    barra->setObjectName(u"carregando"_qs);
    // An empty range makes the bar show a busy animation, as there is no progress to report.
    barra->setRange(0, 0);
    barra->setFixedHeight(3);
    barra->setTextVisible(false);
    _colunaDasMetricas->addWidget(barra);
    auto* lendo = componentes::rotulo(idioma::t(u"Lendo detalhes do projeto..."_qs), "legenda");
    lendo->setObjectName(u"lendo"_qs);
    _colunaDasMetricas->addWidget(lendo);
    coluna->addWidget(_areaDasMetricas);
}

// Replaces the contents of the metrics area with chips or, for a missing or empty measurement,
// with a note. Both paths end by emitting `mudouDeTamanho`, because the panel keeps its old height
// until it is told to measure the card again.
void FichaDaPasta::mostrarMetricas(const std::optional<MetricasProjeto>& m) {
    while (QLayoutItem* item = _colunaDasMetricas->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so both are handled. The widget is
        // hidden at once because `deleteLater` waits for the event loop, and until then it would
        // still show under the new contents.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!m || m->vazia()) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(8);
        auto* i = new QLabel;
        i->setPixmap(recursos::iconeDaInterface(u"sobre"_qs, tema::atual().cores().naSuperficieVariante)
                         .pixmap(16, 16));
        linha->addWidget(i, 0, Qt::AlignTop);
        auto* nota = componentes::rotulo(
            idioma::t(u"As métricas aparecem quando a pasta ou o servidor está acessível."_qs), "legenda");
        nota->setObjectName(u"metricas-indisponiveis"_qs);
        nota->setWordWrap(true);
        linha->addWidget(nota, 1);
        _colunaDasMetricas->addLayout(linha);
        updateGeometry();
        Q_EMIT mudouDeTamanho();
        return;
    }
    QList<QWidget*> itens;
    for (const ChipDaFicha& chip : ficha_da_pasta::chips(*m))
        itens << _metricaFicha(chip);
    auto* corrida = new Corrida(itens);
    corrida->setObjectName(u"chips"_qs);
    _colunaDasMetricas->addWidget(corrida);
    // The chips take their styled size now, so the card's new height is measured with it.
    corrida->ensurePolished();
    if (m->ultimaEdicaoMs)
        _colunaDasMetricas->addWidget(_linhaFicha(idioma::t(u"Última edição"_qs),
                                                  ficha_da_pasta::_dataHoraCurta(*m->ultimaEdicaoMs), true));
    if (m->parcial) {
        auto* nota = componentes::rotulo(
            idioma::t(u"Totais parciais: a pasta é grande e continua disponível normalmente."_qs), "legenda");
        nota->setObjectName(u"nota-parcial"_qs);
        nota->setWordWrap(true);
        _colunaDasMetricas->addWidget(nota);
    }
    _areaDasMetricas->updateGeometry();
    // The card's own layout may still hold the height it measured with the loading line, so that
    // is dropped before the signal makes the panel ask again.
    if (layout()) layout()->invalidate();
    updateGeometry();
    Q_EMIT mudouDeTamanho();
}

// ----- opening -----

namespace ficha_da_pasta {

// Runs for as long as the card is open and, if asked, through the rename dialog after it. The
// project and the services are taken by value because the caller's copies may be gone after the
// first wait.
QCoro::Task<> fichaDaPasta(QWidget* gaveta, QWidget* ancora, QString pasta, std::optional<Projeto> projeto,
                           int contagem, ServicosDaFicha servicos) {
    QPointer<QWidget> g = gaveta;
    QPointer<QWidget> a = ancora;
    FatosDaFicha fatos = fatosDe(pasta, projeto, contagem, servicos);
    // Awaited before the card is built, since the card writes its state tag once in the
    // constructor and has no way to update it later.
    if (projeto && projeto->remoto() && projeto::hospedadoNaNuvem(*projeto) && servicos.sessoesDaNuvem) {
        try {
            auto pedindo = servicos.sessoesDaNuvem();
            const std::optional<Json> resposta = co_await std::move(pedindo);
            if (resposta) fatos.estadoNuvem = estadoDaNuvemDe(*resposta, projeto->host);
        } catch (const std::exception& e) {
            // A failure is logged and the card opens all the same: `estadoNuvem` stays unset,
            // which `estadoDaFicha` turns into "Estado indisponível".
            depuracao::escrever(u"[gaveta] sessoes da nuvem falharam: "_qs + QString::fromUtf8(e.what()));
        }
        // An unset optional compares unequal to the text, so a failed look-up also leaves the
        // project not connected and therefore not measured.
        fatos.conectado = fatos.estadoNuvem == u"ligada"_qs;
    }
    // The wait for the cloud can be long enough for the drawer to close; there is then nothing to
    // attach the dropdown to.
    if (!g || !a || !a->isVisible()) co_return;

    QPointer<FichaDaPasta> ficha;
    // `ficha` is captured by reference so that the coroutine gets hold of the card made inside;
    // the variable lives in the coroutine frame, which lasts until the dropdown has answered. The
    // facts are copied in their final state, with the cloud result included.
    std::function<QWidget*(largura::Dropdown&)> construir = [&ficha,
                                                             fatos](largura::Dropdown& d) -> QWidget* {
        auto* rolagem = new RolagemDaFicha;
        ficha = new FichaDaPasta(fatos);
        QPointer<largura::Dropdown> dd(&d);
        QObject::connect(ficha.data(), &FichaDaPasta::renomear, ficha.data(), [dd] {
            // Closing with this value is what the coroutine receives as its answer further down,
            // so the word must match the one tested there.
            if (dd) dd->fechar(QVariant(u"renomear"_qs));
        });
        // The metrics arrive later: the panel takes the card's new height. The sizes the
        // scroll view and the panel's frame measured for the loading line are dropped first,
        // else a second row of chips is cut off.
        QPointer<QScrollArea> vista(rolagem);
        QObject::connect(ficha.data(), &FichaDaPasta::mudouDeTamanho, ficha.data(), [dd, vista] {
            if (!dd) return;
            // Runs on a later pass of the event loop, once `mostrarMetricas` has returned. With
            // `dd` as the context the call is dropped if the panel is destroyed first, so `dd` is
            // not tested again inside, while `vista` is.
            QTimer::singleShot(0, dd, [dd, vista] {
                if (vista) vista->updateGeometry();
                if (QLayout* moldura = dd->moldura()->layout()) moldura->invalidate();
                dd->reposicionar();
                // A scroll bar shown while the card was too short narrowed the card, which
                // then needed the bar: laid out again without it, the taller card fits.
                if (vista) {
                    vista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    vista->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                }
            });
        });
        rolagem->setWidget(ficha);
        return rolagem;
    };
    // The task is kept and awaited at the end, so that the metrics can be started while the panel
    // is open. This counts on `construir` having run by the time the call returns; otherwise
    // `ficha` is still null and the metrics have no card to go to.
    auto abrindo = largura::abrirDropdown(a, std::move(construir), 420, 590);
    // The metrics arrive while the card is shown; only once per opening. The card never
    // opens a connection: an SSH project is measured while its server is connected, a shared
    // folder through its paired device, a local project only from this device and when its
    // folder exists.
    const bool local = projeto && !projeto->remoto() && !projeto->naRede();
    // A cloud session can be on while this device has no terminal connected to the server. The
    // project then passes this test, but `metricasDe` gives an empty result and the card shows its
    // note.
    const bool medivel = projeto && !projeto->caminho.trimmed().isEmpty() &&
                         ((local && fatos.daqui && QFileInfo(projeto->caminho).isDir()) ||
                          (projeto->remoto() && fatos.conectado) || projeto->naRede());
    if (medivel && servicos.metricas) {
        QPointer<FichaDaPasta> alvo = ficha;
        // The lambda captures nothing and takes everything by value. Parameters are kept in the
        // coroutine frame, whereas captures would live in the lambda object, which ends with this
        // block while the measurement may still be running.
        auto medir = [](QPointer<FichaDaPasta> alvo, Projeto p,
                        std::function<QCoro::Task<std::optional<MetricasProjeto>>(Projeto)> metricas)
            -> QCoro::Task<> {
            std::optional<MetricasProjeto> m;
            try {
                auto pedindo = metricas(std::move(p));
                m = co_await std::move(pedindo);
            } catch (const std::exception& e) {
                depuracao::escrever(u"[gaveta] metricas falharam: "_qs + QString::fromUtf8(e.what()));
            }
            // The card may have been closed during the measurement, and the result is then
            // dropped. After a logged failure `m` is still empty, so the loading line gives way to
            // the note instead of staying for good.
            if (alvo) alvo->mostrarMetricas(m);
        };
        assincrono::soltar(medir(alvo, *projeto, servicos.metricas), u"[gaveta] metricas: "_qs);
    } else if (ficha) {
        // Nothing will be measured, so the loading line is replaced at once.
        ficha->mostrarMetricas(std::nullopt);
    }
    // Waits here until the panel closes. Any answer other than the rename request, or none at all,
    // ends the coroutine without further action.
    const std::optional<QVariant> resposta = co_await std::move(abrindo);
    if (resposta && resposta->toString() == u"renomear" && projeto && g)
        co_await renomearConexao(g, *projeto, servicos);
}

// Asks for a nickname and stores it. The name given by the project serves as the hint and the
// current nickname as the initial text, so clearing the field is how a user gets the original name
// back.
QCoro::Task<> renomearConexao(QWidget* gaveta, Projeto projeto, ServicosDaFicha servicos) {
    QPointer<QWidget> g = gaveta;
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Renomear esta conexão"_qs);
    pedido.rotulo = idioma::t(u"Nome que você vê"_qs);
    pedido.dica = projeto.nome;
    pedido.inicial = projeto.apelido;
    // The same limit that the rename service from `doSistema` checks again after trimming; change
    // them together.
    pedido.limite = 60;
    pedido.nota = idioma::t(u"Em branco, volta a ser \"%s\"."_qs).replace(u"%s"_qs, projeto.nome);
    pedido.rotuloOk = idioma::t(u"Salvar"_qs);
    auto pedindo = dialogos_da_gaveta::pedirTexto(g, std::move(pedido));
    const std::optional<QString> texto = co_await std::move(pedindo);
    // No text means that the dialog gave no answer, and nothing changes. A blank text is an answer
    // and goes on to clear the nickname.
    if (!texto || !g) co_return;
    try {
        if (servicos.renomearConexao) servicos.renomearConexao(projeto, *texto);
        // Comes after the rename and is skipped if that throws, so the rows are rebuilt just for a
        // change that was stored.
        if (servicos.reconstruir) servicos.reconstruir();
    } catch (const ErroDeArgumento& e) {
        // Older notices are cleared first, so the reason for the refusal is the one on view. The
        // message was thrown untranslated and is translated here.
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(g, idioma::t(e.mensagem()));
    }
}

} // namespace ficha_da_pasta
