/*
 * Holds the composer's text, selection and mentions in one controller, draws the mentions as
 * chips, and turns them into content parts when a message is sent. Changes to the controller are
 * announced through `mudou`, which the chip row listens to, and a chip's close button goes back
 * through the controller. Separately, `fontesDeMencoes` lists what can be mentioned and
 * `prepararMencoes` reads what was mentioned. That preparation is a coroutine: it fixes the owner
 * at the start and compares it again after its waits, so an account switch midway ends in an
 * exception, not in parts.
 */
#include "ui/chat/mencoes_compositor.h"

#include "core/app_state/conta/dono_local.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/documentos/documentos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/indice/atalhos_compositor.h"
#include "core/indice/leitor_referencias_local.h"
#include "core/indice/mencoes_do_projeto.h"
#include "core/nucleo/cerca.h"
#include "core/projetos/casa_lumora.h"
#include "core/projetos/projeto.h"
#include "core/texto/caminhos_publicaveis.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

// ---- EntradaComMencoes

EntradaComMencoes::EntradaComMencoes(QObject* pai) : QObject(pai) {}

// The caret is clamped before the comparison, so the same text with an out-of-range caret can
// count as no change: for "abc" a cursor of 10 becomes 3 and -2 becomes 0. Nothing is emitted when
// text and both offsets already match, which keeps listeners that write back from looping.
void EntradaComMencoes::definirValor(const QString& texto, int cursor) {
    const int c = std::clamp(cursor, 0, int(texto.size()));
    if (texto == _texto && c == _base && c == _extensao) return;
    _texto = texto;
    _base = _extensao = c;
    Q_EMIT mudou();
}

// Any negative offset is stored as -1 (no selection), not pulled to 0; larger ones stop at the
// text's end. In a text of 5, (2, 9) becomes (2, 5). Base may be greater than extension, for a
// selection made backwards, so readers must order the two themselves.
void EntradaComMencoes::definirSelecao(int base, int extensao) {
    const int n = int(_texto.size());
    const int b = base < 0 ? -1 : std::min(base, n);
    const int e = extensao < 0 ? -1 : std::min(extensao, n);
    if (b == _base && e == _extensao) return;
    _base = b;
    _extensao = e;
    Q_EMIT mudou();
}

// A refused mention, whether over the limit or with a key already held, returns silently and emits
// nothing; the caller gets no sign of it.
void EntradaComMencoes::adicionar(const MencaoPrompt& mencao) {
    if (_mencoes.size() >= kMaximoDeMencoes) return;
    const QString chave = mencao.chave();
    for (const MencaoPrompt& m : std::as_const(_mencoes))
        if (m.chave() == chave) return;
    _mencoes << mencao;
    Q_EMIT mudou();
}

// Matches by key, so an equal copy is enough; the chips pass such a copy. Emits even when nothing
// matched.
void EntradaComMencoes::remover(const MencaoPrompt& mencao) {
    const QString chave = mencao.chave();
    _mencoes.removeIf([&](const MencaoPrompt& m) { return m.chave() == chave; });
    Q_EMIT mudou();
}

// Replaces the whole list and keeps the first ones up to the limit: of 10 given, 8 stay. Keys are
// not compared here, unlike in `adicionar`.
void EntradaComMencoes::restaurar(const QList<MencaoPrompt>& mencoes) {
    _mencoes = mencoes.mid(0, kMaximoDeMencoes);
    Q_EMIT mudou();
}

// Emits once, after all the fields are reset, so a listener never sees the mentions gone while the
// old text remains.
void EntradaComMencoes::clear() {
    _mencoes.clear();
    _texto.clear();
    _base = _extensao = 0;
    Q_EMIT mudou();
}

// ---- ChipsDeMencoes

namespace {

// Order counts: the same mentions in another order are a difference. The label is compared beside
// the key because it is drawn on the chip and may change while the key stays.
bool mesmasMencoes(const QList<MencaoPrompt>& a, const QList<MencaoPrompt>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].chave() != b[i].chave() || a[i].rotulo != b[i].rotulo) return false;
    return true;
}

} // namespace

ChipsDeMencoes::ChipsDeMencoes(EntradaComMencoes* entrada, QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), _entrada(entrada) {
    setObjectName(u"chips-de-mencoes"_s);
    // The chips wrap to new rows: eight long mentions never widen the composer.
    auto* linha = new LayoutDeFluxo(4, 2, Qt::AlignLeft, this);
    linha->setContentsMargins(10, 0, 10, 0);
    connect(_entrada, &EntradaComMencoes::mudou, this, &ChipsDeMencoes::_reconstruir);
    // Colours and fonts are written into each chip when it is built, so a theme change needs new
    // chips although the mentions are the same; setting `_primeira` gets past the comparison in
    // `_reconstruir`.
    connect(&avisos, &tema::Avisos::mudou, this, [this] {
        _primeira = true;
        _reconstruir();
    });
    // The controller may already hold mentions, and `mudou` only tells of later changes, so the
    // first build is made by hand.
    _reconstruir();
}

// Throws away all the chips and builds them again from the controller's list. `_primeira` also
// matters for an empty start: `_mostradas` begins empty, so without it the first call would see no
// difference and leave before hiding the row.
void ChipsDeMencoes::_reconstruir() {
    const QList<MencaoPrompt> mencoes = _entrada->mencoes();
    // Text changes notify too: the chips are rebuilt only when the mentions changed.
    if (!_primeira && mesmasMencoes(mencoes, _mostradas)) return;
    _primeira = false;
    _mostradas = mencoes;
    QLayout* linha = layout();
    while (QLayoutItem* item = linha->takeAt(0)) {
        // Deletion is deferred because this may be running inside the click of a button on the
        // very chip being removed: click, `remover`, `mudou`, then here. The layout item is ours
        // once taken, so it is deleted at once.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const tema::Cores& cores = tema::atual().cores();
    for (const MencaoPrompt& m : mencoes) {
        auto* chip = new QFrame;
        chip->setObjectName(u"mencao:"_s + m.chave());
        chip->setAttribute(Qt::WA_StyledBackground);
        // Styled by a property: the name holds a path, which a style sheet selector cannot.
        chip->setProperty("papel", u"chip-de-mencao"_s);
        chip->setStyleSheet(
            u"QFrame[papel=\"chip-de-mencao\"] { background: %1; border: 1px solid %2; border-radius: 8px; }"_s
                .arg(tema::css(cores.containerSecundario), tema::css(cores.cartaoBorda)));
        chip->setToolTip(componentes::dicaLiteral(m.caminho.isEmpty() ? m.rotulo : m.caminho));
        auto* dentro = new QHBoxLayout(chip);
        dentro->setContentsMargins(6, 2, 2, 2);
        dentro->setSpacing(4);
        auto* icone = new QLabel;
        icone->setPixmap(
            recursos::iconeDaInterface(mencoes_compositor::iconeDoTipo(m.tipo), cores.naContainerSecundario)
                .pixmap(14, 14));
        dentro->addWidget(icone);
        QLabel* rotulo = componentes::rotuloDeTexto();
        rotulo->setFont(tema::atual().fonte(tema::Papel::legenda));
        rotulo->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(
            tema::css(cores.naContainerSecundario)));
        // Measured with the label's own font, so the font must be set before this line; otherwise
        // the 200 px limit would be applied to the wrong metrics.
        rotulo->setText(rotulo->fontMetrics().elidedText(m.rotulo, Qt::ElideRight, 200));
        dentro->addWidget(rotulo);
        auto* fechar = new QToolButton;
        fechar->setObjectName(u"remover-mencao:"_s + m.chave());
        fechar->setAutoRaise(true);
        fechar->setIcon(recursos::iconeDaInterface(u"fechar"_s, cores.naContainerSecundario));
        fechar->setIconSize(QSize(12, 12));
        fechar->setToolTip(idioma::t(u"Remover menção"_s));
        // The mention is captured by value: the loop's reference points into a local list that is
        // gone by the time of the click.
        connect(fechar, &QToolButton::clicked, this, [this, m] { _entrada->remover(m); });
        dentro->addWidget(fechar);
        linha->addWidget(chip);
    }
    // With no mentions the row is hidden, so it takes no space above the text field.
    setVisible(!mencoes.isEmpty());
}

// ---- Sources and preparation

namespace mencoes_compositor {

namespace {

// Link extraction runs on every keystroke over up to 40 long messages: each message's
// links are kept by its id and update time.
struct LinksGuardados {
    qint64 atualizadaEm = 0;
    QStringList links;
};
// One cache for the whole process, without a lock: callers must stay on a single thread.
QHash<QString, LinksGuardados>& linksPorMensagem() {
    static QHash<QString, LinksGuardados> cache;
    return cache;
}

// A hit needs the same update time, so a message whose text changes must also change `updatedAt`,
// or its old links are returned. Messages without links are cached too, as an empty list.
QStringList linksDaMensagem(const Message& m) {
    auto& cache = linksPorMensagem();
    if (auto it = cache.constFind(m.id); it != cache.cend() && it->atualizadaEm == m.updatedAt)
        return it->links;
    QString texto = m.text();
    // Keeps the end of a long text: of 70,000 characters the first 6,000 are not searched.
    if (texto.size() > kCaracteresDeLinks) texto = texto.right(kCaracteresDeLinks);
    const QStringList links = linksDoTexto(texto);
    // The bound is kept by emptying everything, not by dropping the oldest entries. It is tested
    // before the insertion, so the cache peaks at 4,001 entries and the next new one starts it
    // over.
    if (cache.size() > 4'000) cache.clear();
    cache.insert(m.id, {m.updatedAt, links});
    return links;
}

QString nomeDoDocumento(const ContentPart& p) {
    const QString nome = p.nome().value_or(QString()).trimmed();
    return nome.isEmpty() ? QFileInfo(p.path().value_or(QString())).fileName() : nome;
}

// Takes the Portuguese sentence as the translation key and translates it when throwing. Being
// `noreturn`, it lets callers use the tested value straight after the check.
[[noreturn]] void recusar(const QString& portugues) {
    throw ErroDeEstado(idioma::t(portugues));
}

// Makes spellings of one folder comparable: surrounding spaces, a trailing slash and "." or ".."
// steps go away, so "/p/app/" and "/p/./app" are equal. It works on the text alone: the disk is
// not consulted, links are not resolved and letter case still counts.
QString normalizado(const QString& caminho) {
    return QDir::cleanPath(QDir::fromNativeSeparators(caminho.trimmed()));
}

} // namespace

// The switch has no default label, so a compiler can warn when a new kind is added without an
// icon.
QString iconeDoTipo(TipoMencao tipo) {
    switch (tipo) {
    case TipoMencao::arquivo:
        return u"documento"_s;
    case TipoMencao::pasta:
        return u"pasta"_s;
    case TipoMencao::simbolo:
        return u"chaves"_s;
    case TipoMencao::conversa:
        return u"conversa"_s;
    case TipoMencao::documento:
        return u"artigo"_s;
    case TipoMencao::url:
        return u"link"_s;
    }
    return {};
}

QStringList linksDoTexto(const QString& texto) {
    // A match ends at whitespace, an angle bracket, a double quote or a closing parenthesis, so a
    // link in parentheses or in quoted markup is cut where it should end. The scheme must be in
    // lower case.
    static const QRegularExpression link(u"https?://[^\\s<>\")]+"_s);
    QStringList saida;
    for (auto it = link.globalMatch(texto); it.hasNext();) {
        QString url = it.next().captured(0);
        // Sentence punctuation after a link is not part of it.
        while (!url.isEmpty() && QStringView(u".,;:!?'").contains(url.back()))
            url.chop(1);
        // Tested after the trimming, so the same link with and without a final full stop counts
        // once.
        if (BuscaDeMencoes::urlPublicavel(url) && !saida.contains(url)) saida << url;
    }
    return saida;
}

// The result is grouped: conversations in the list's order, then documents, then links, these last
// two from the newest message to the oldest, with pending attachments after the messages'
// documents. Links are made unique within one message, not between messages.
QList<MencaoPrompt> fontesDeMencoes(const ListaDeConversas& lista, const std::optional<Conversation>& aberta,
                                    const QList<Message>& mensagens, const QList<ContentPart>& pendentes) {
    if (!aberta) return {};
    QList<MencaoPrompt> conversas, documentos, links;
    const QList<Conversation>& carregadas = lista.conversas();
    // Limits how many conversations are looked at, not how many are offered: those skipped below
    // use up the limit too.
    const qsizetype n = std::min<qsizetype>(carregadas.size(), kConversas);
    for (qsizetype i = 0; i < n; ++i) {
        const Conversation& c = carregadas[i];
        if (c.conta != aberta->conta || c.id == aberta->id || c.segundoPlano) continue;
        conversas << MencaoPrompt{
            TipoMencao::conversa, c.id, idioma::tituloDaConversa(c.title), QString(), QString(), QString()};
    }
    // With 45 messages this is 5, so indexes 44 down to 5 are read; with 10 the difference is
    // negative and all of them are.
    const qsizetype inicio = std::max<qsizetype>(0, mensagens.size() - kMensagens);
    const auto documento = [&](const ContentPart& p) {
        const QString caminho = p.path().value_or(QString());
        if (p.type() != u"doc"_s || caminho.isEmpty()) return;
        documentos << MencaoPrompt{
            TipoMencao::documento, caminho, nomeDoDocumento(p), QString(), QString(), QString()};
    };
    for (qsizetype i = mensagens.size() - 1; i >= inicio; --i)
        for (const ContentPart& p : mensagens[i].parts)
            documento(p);
    for (const ContentPart& p : pendentes)
        documento(p);
    for (qsizetype i = mensagens.size() - 1; i >= inicio; --i)
        for (const QString& url : linksDaMensagem(mensagens[i]))
            links << MencaoPrompt{TipoMencao::url, url, url, QString(), QString(), QString()};
    return conversas + documentos + links;
}

// The data arrives by value because the coroutine may suspend after the caller's own variables are
// gone. `sessao` and the references inside `leituras` are not copied and must outlive the task. A
// refusal travels as an exception to whoever awaits it, so one bad mention fails the whole
// preparation.
QCoro::Task<QList<ContentPart>> prepararMencoes(const SessaoDaConta& sessao,
                                                std::optional<Conversation> conversa,
                                                QList<ContentPart> candidatos, QList<MencaoPrompt> mencoes,
                                                QString prompt, Leituras leituras) {
    // Comes before the conversation check, so a message without mentions is not refused for
    // lacking a conversation.
    if (mencoes.isEmpty()) co_return QList<ContentPart>{};
    if (!conversa) recusar(u"Selecione uma conversa."_s);
    const QString dono = sessao.contaDasConversas();
    // Guest and adopted conversations have no owner field: they belong to the owner as the
    // rest of the system reads it.
    if (!app_state::pertenceAoDono(app_state::normalizarDono(conversa->conta), dono))
        recusar(u"Referência bloqueada."_s);
    const std::optional<Projeto> projeto =
        conversa->projeto.trimmed().isEmpty() ? std::nullopt : leituras.projetos.porNome(conversa->projeto);
    // Two levels of optional: the outer one tells whether the map was asked for, the inner one is
    // the answer, which may be none. Several folder mentions thus share one mapping, and an empty
    // answer is not asked for again. It is shared by pointer so that copies of the reader see the
    // same map.
    auto mapa = std::make_shared<std::optional<std::optional<MapaDoProjeto>>>();
    const SessaoDaConta* e = &sessao;
    const Conversation daConversa = *conversa;

    // The user can switch accounts while a reading is suspended. Calling this after each wait
    // keeps text read for one owner from going on under another.
    auto conferirDono = [e, dono] {
        if (e->contaDasConversas() != dono) recusar(u"A conta mudou durante o envio."_s);
    };

    // Reads one mention and returns its text. The captures live in the closure, not in the
    // coroutine's frame, so the closure must outlive each reading; `leitor` does, as a local of
    // the function that awaits `preparar`.
    ContextoMencionado::Leitor leitor = [daConversa, projeto, candidatos, mapa, conferirDono,
                                         leituras](MencaoPrompt m) -> QCoro::Task<QString> {
        conferirDono();
        switch (m.tipo) {
        case TipoMencao::url: {
            // Checked here as well as in `linksDoTexto`, because a mention can enter the
            // controller by `restaurar` or `adicionar`, which do not look at the address.
            if (!BuscaDeMencoes::urlPublicavel(m.valor)) recusar(u"Referência bloqueada."_s);
            const Json argumentos{{"url", json::js(m.valor)}};
            const QString nome = u"ler_pagina"_s;
            const Acao r = co_await leituras.ferramentas.executar(Zona{}.comConversa(daConversa.id), nome,
                                                                  argumentos, daConversa.id);
            conferirDono();
            if (!r.ok) recusar(u"Não foi possível ler a referência."_s);
            co_return r.saida;
        }
        case TipoMencao::documento: {
            std::optional<ContentPart> parte;
            // The mention's value is only a key into the candidates: a path that no "doc" part
            // carries leaves `caminho` empty and is refused below.
            for (const ContentPart& p : candidatos)
                if (p.type() == u"doc"_s && p.path().value_or(QString()) == m.valor) {
                    parte = p;
                    break;
                }
            const QString caminho = parte ? parte->path().value_or(QString()) : QString();
            // A "doc" part can arrive by sync from elsewhere: only files of this device's
            // library (where its attachments are copied) are read.
            if (caminho.isEmpty() || !casa_lumora::dentroDaBiblioteca(caminho))
                recusar(u"Referência bloqueada."_s);
            // The size is tested before anything is loaded. `QFileInfo` reports 0 for a missing
            // file, so that case passes here and is left to the result of the reading.
            if (QFileInfo(caminho).size() > Documentos::tetoDeTamanho)
                recusar(u"Arquivo grande demais para uma menção."_s);
            // The reading runs on a pool thread, so the lambda owns its copy of the path.
            auto ler = [caminho] { return Documentos::ler(caminho); };
            const Documentos::Leitura leitura = co_await QtConcurrent::run(ler);
            conferirDono();
            if (!leitura.ok()) recusar(u"Não foi possível ler a referência."_s);
            co_return leitura.texto;
        }
        case TipoMencao::conversa: {
            const std::optional<Conversation> outra = co_await leituras.banco().getConversation(m.valor);
            conferirDono();
            // Both owners are normalised before comparing, since a guest conversation may have no
            // owner written. This comes before the messages are loaded, so those of another
            // owner's conversation are not fetched.
            if (!outra ||
                app_state::normalizarDono(outra->conta) != app_state::normalizarDono(daConversa.conta))
                recusar(u"Referência bloqueada."_s);
            const QList<Message> todas = co_await leituras.banco().listMessages(m.valor);
            conferirDono();
            QStringList linhas;
            for (const Message& msg : todas)
                if (msg.role == u"user"_s || msg.role == u"assistant"_s)
                    linhas << msg.role + u": "_s + msg.text();
            // The last 12 lines, in order: with 30 the slice starts at 18, with 5 it starts at 0.
            // Other roles were filtered out first, so they do not use up the 12.
            co_return linhas.mid(std::max<qsizetype>(0, linhas.size() - 12)).join(u'\n');
        }
        case TipoMencao::arquivo:
        case TipoMencao::pasta:
        case TipoMencao::simbolo: {
            // Also false when there is no project, which the next condition tests first. Remote
            // and network projects pass without the `daquiMesmo` check and are read through
            // `leituras.mencoes` further down.
            const bool local = projeto && !projeto->remoto() && !projeto->naRede();
            if (!projeto || (local && !leituras.projetos.daquiMesmo(*projeto)))
                recusar(u"As menções de arquivos exigem um projeto neste aparelho."_s);
            // The mention's path is relative to the root it was chosen under; in another project
            // the same path could name a different file. The empty root is refused explicitly,
            // since it would otherwise equal an empty project path.
            if (m.raiz.trimmed().isEmpty() || normalizado(m.raiz) != normalizado(projeto->caminho))
                recusar(u"Referência fora do projeto."_s);
            if (!caminhos_publicaveis::publicavel(m.caminho)) recusar(u"Referência bloqueada."_s);
            if (local) {
                QString texto;
                // Any failure in opening, listing or reading becomes the same translated sentence.
                // The owner check stays after the block so that its own message is not replaced by
                // this one.
                try {
                    const LeitorLocalDeReferencias leitorLocal =
                        co_await LeitorLocalDeReferencias::abrir(projeto->caminho);
                    if (m.tipo == TipoMencao::pasta) {
                        const QList<ReferenciaLocal> itens = co_await leitorLocal.listar(m.caminho, true);
                        QStringList arquivos;
                        for (const ReferenciaLocal& r : itens) {
                            // Folders are skipped before counting, so the 40 are all files. A
                            // folder mention yields paths, one per line, not the files' contents.
                            if (r.pasta) continue;
                            arquivos << r.caminho;
                            if (arquivos.size() == 40) break;
                        }
                        texto = arquivos.join(u'\n');
                    } else {
                        texto = co_await leitorLocal.ler(m.caminho);
                    }
                } catch (const std::exception&) {
                    recusar(u"Não foi possível ler a referência."_s);
                }
                conferirDono();
                co_return texto;
            }
            // Files and symbols take the same route: a symbol mention reads the file at its path.
            if (m.tipo != TipoMencao::pasta) {
                QString texto =
                    co_await MencoesDoProjeto::ler(leituras.mencoes, *projeto, daConversa.id, m.caminho);
                conferirDono();
                co_return texto;
            }
            if (!mapa->has_value())
                *mapa = co_await MencoesDoProjeto::mapear(leituras.mencoes, *projeto, daConversa.id);
            conferirDono();
            QStringList arquivos;
            if (const std::optional<MapaDoProjeto>& carregado = **mapa) {
                for (const ArquivoIndexado& a : carregado->arquivos) {
                    // Only the folder's own path was checked above, so each file listed under it
                    // needs its own check. Skipped files do not count towards the 40.
                    if (!nucleo::Cerca::sobEstrito(m.caminho, a.caminho) ||
                        !caminhos_publicaveis::publicavel(a.caminho))
                        continue;
                    arquivos << a.caminho;
                    if (arquivos.size() == 40) break;
                }
            }
            co_return arquivos.join(u'\n');
        }
        }
        // Reached only by a value outside the enumeration. Without it the coroutine could run off
        // its end with no text to return.
        recusar(u"Referência bloqueada."_s);
    };

    const QStringList textos = co_await ContextoMencionado::preparar(mencoes, prompt, leitor);
    // Checked once more because `preparar` may wait again after the last reading has made its own
    // check.
    if (sessao.contaDasConversas() != dono) recusar(u"A conta mudou durante o envio."_s);
    QList<ContentPart> partes;
    for (const QString& t : textos) {
        Json objeto = json::ler(t);
        // Secrets are redacted only in the "contexto" field, and only when it is a string; the
        // other fields pass unchanged. It must happen before the object is written into the part's
        // text below.
        if (auto* contexto = json::campo(objeto, "contexto"); contexto && contexto->is_string())
            objeto["contexto"] = json::js(RedatorDeSegredos::redigir(json::qs(*contexto)));
        ContentPart::Campos c;
        c.type = u"mencao"_s;
        c.text = json::texto(objeto);
        c.storage = u"local"_s;
        c.sensitive = false;
        c.lido = false;
        partes << ContentPart(c);
    }
    co_return partes;
}

} // namespace mencoes_compositor

namespace anexos {

// Replaces the selection, or appends when either offset is -1. The controller is held by a guarded
// pointer and tested, together with `valido`, after the clipboard has been read, so a composer
// that went away is not touched.
QCoro::Task<> colarTextoDaAreaDeTransferencia(EntradaComMencoes* controlador, std::function<bool()> valido) {
    QPointer<EntradaComMencoes> dono = controlador;
    const QString texto = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if ((valido && !valido()) || !dono || texto.isEmpty()) co_return;
    const QString atual = dono->texto();
    const int base = dono->selecaoBase();
    const int extensao = dono->selecaoExtensao();
    qsizetype inicio = atual.size();
    qsizetype fim = atual.size();
    if (base >= 0 && extensao >= 0) {
        // The offsets are ordered first, since a selection can run backwards. With "abcdef", base
        // 4, extension 1 and "XY" pasted, the range is 1 to 4, the text becomes "aXYef" and the
        // caret lands at 3.
        inicio = std::clamp<qsizetype>(std::min(base, extensao), 0, atual.size());
        fim = std::clamp<qsizetype>(std::max(base, extensao), 0, atual.size());
    }
    const QString novo = atual.left(inicio) + texto + atual.mid(fim);
    // Text and caret go in one call, so listeners are told once and see the two agree.
    dono->definirValor(novo, int(inicio + texto.size()));
    co_return;
}

} // namespace anexos
