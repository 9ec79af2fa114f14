// The local AI page's "Modelos" tab: the GGUF files on this computer (the app's own downloads
// and the models other local tools keep, used where they are), choosing the one the engine
// serves and deleting the app's own files; and the downloads card the overview, this tab and
// the catalogue show while a download is unfinished.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "ia_local/logos.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/logo_do_modelo.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

namespace {

// How a model's source is presented in its row: the label, the name of the badge's icon and the
// icon's colour.
struct Origem {
    QString rotulo;
    QString icone;
    QColor cor;
};

// The app's own case breaks out to the final return, which also covers any value outside the enum.
// Its colour follows the theme; the other two are fixed and look the same in every theme.
Origem origemDe(OrigemDoModelo o, const tema::Cores& c) {
    switch (o) {
    case OrigemDoModelo::lmStudio:
        return {u"LM Studio"_s, u"frasco"_s, QColor::fromRgba(0xFF7C3AED)};
    case OrigemDoModelo::ollama:
        return {u"Ollama"_s, u"cubo"_s, QColor::fromRgba(0xFF0F766E)};
    case OrigemDoModelo::lumora:
        break;
    }
    return {u"Lumora"_s, u"memoria"_s, c.primaria};
}

// There is no default case, so a compiler that checks enum switches can point out a state added
// later. The empty string is reached only by a value outside the enum.
QString statusDoDownload(EstadoDoDownload e) {
    switch (e) {
    case EstadoDoDownload::naFila:
        return idioma::t(u"Na fila"_s);
    case EstadoDoDownload::baixando:
        return idioma::t(u"Baixando do Hugging Face…"_s);
    case EstadoDoDownload::conferindo:
        return idioma::t(u"Conferindo o arquivo (SHA-256)…"_s);
    case EstadoDoDownload::pausado:
        return idioma::t(u"Pausado — continua de onde parou"_s);
    case EstadoDoDownload::concluido:
        return idioma::t(u"Pronto"_s);
    case EstadoDoDownload::erro:
        return idioma::t(u"Parou com erro"_s);
    }
    return QString();
}

// A label that wraps, for texts of unknown length such as a download's error message.
QLabel* linha(const QString& texto, const QColor& cor, tema::Papel papel = tema::Papel::corpo,
              bool negrito = false) {
    QLabel* l = bl::rotulo(texto, papel, cor, negrito);
    l->setWordWrap(true);
    return l;
}

} // namespace

namespace ia_local_textos {

// "10.0 / 12 GB · 3.4 MB/s": the figures of a download's line.
QString progressoDoDownload(const Download& d) {
    QString t = idioma::t(u"{feito} / {total} GB"_s)
                    .replace(u"{feito}"_s, cabimento::gb(d.baixados))
                    .replace(u"{total}"_s, cabimento::gb(d.total()));
    // Speed appears only while bytes are arriving. A value left over from before a pause is not
    // shown, nor is a 0 at the start. The division turns bytes per second into MB/s: 5242880 gives
    // "5.0 MB/s".
    if (d.estado == EstadoDoDownload::baixando && d.velocidade > 0)
        t += u" · "_s +
             idioma::t(u"{n} MB/s"_s).replace(u"{n}"_s, QString::number(d.velocidade / 1'048'576.0, 'f', 1));
    return t;
}

} // namespace ia_local_textos

// Paused and failed downloads count too. The test is the same as in _cartaoDeDownloads, so true
// means that card would have at least one block.
bool IaLocalPage::temDownloads() const {
    IaLocal& ia = _ia;
    for (const DownloadPtr& d : ia.baixador().downloads)
        if (d->estado != EstadoDoDownload::concluido) return true;
    return false;
}

// A completed download is treated as no download, and the result is then null. Otherwise the first
// entry with the model's id is returned.
DownloadPtr IaLocalPage::downloadDe(const ModeloParaBaixar& m) const {
    for (const DownloadPtr& d : _ia.baixador().downloads)
        if (d->modelo.id == m.id && d->estado != EstadoDoDownload::concluido) return d;
    return nullptr;
}

// Finds the family, logo and colour for a file on disk. The catalogue entry that lists the file is
// preferred, and each value has its own fallback, so an entry with a family but no logo still
// contributes its family.
IaLocalPage::MarcaDoArquivo IaLocalPage::_marcaDoArquivo(const QString& nome) const {
    const ModeloParaBaixar* entrada = nullptr;
    for (const ModeloParaBaixar& m : _ia.catalogo) {
        // Catalogue names may carry a folder, so only the part after the last slash is compared:
        // "sub/a.gguf" matches the local "a.gguf".
        for (const ArquivoDoModelo& a : m.arquivos)
            if (a.nome.section(u'/', -1) == nome) {
                entrada = &m;
                break;
            }
        // The inner break leaves only the loop over files; this one stops at the first matching
        // model.
        if (entrada) break;
    }
    MarcaDoArquivo r;
    // The family must be settled first, because the logo fallback and the colour are both looked
    // up by it.
    r.familia = entrada && !entrada->familia.isEmpty() ? entrada->familia : logos::familiaPeloNome(nome);
    r.logo = entrada && !entrada->logo.isEmpty() ? entrada->logo : _ia.logoDe(r.familia);
    r.cor = corDaFamilia(r.familia);
    // Without a family of the loaded catalogue, the built-in one's colour.
    if (!r.cor)
        if (const std::optional<FamiliaDoCatalogo> f = logos::familiaDaReserva(r.familia.toLower()))
            r.cor = f->cor;
    return r;
}

// When no family is known, the file name itself is handed to the logo in its place. The widget has
// no parent yet, so the caller must give it one.
QWidget* IaLocalPage::logoDoArquivo(const QString& nome, int tamanho) const {
    const MarcaDoArquivo m = _marcaDoArquivo(nome);
    return new LogoDoModelo(_ia.logos(), m.familia.isEmpty() ? nome : m.familia, m.logo, m.cor, tamanho);
}

// Builds one row: logo with origin badge, name and details, then the actions. Verdict and in-use
// state are read once, so the row has to be built again after either changes.
QWidget* IaLocalPage::_linhaModeloNoPc(const ModeloNoPc& m) {
    const tema::Cores& c = tema::atual().cores();
    const std::optional<Veredito> v = _ia.veredito(_ia.especificacaoDe(m));
    // Compared by path, not name, so two files with the same name in different folders are told
    // apart. This decides between the chip and the "Usar" button, and whether deletion is enabled.
    const bool emUso = _ia.config.modeloAtivo == m.caminho;
    const Origem origem = origemDe(m.origem, c);

    auto* w = new QWidget;
    w->setObjectName(u"ia-local-modelo-"_s + m.apelido());
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 6, 0, 6);
    l->setSpacing(12);

    // The logo in a 42 box, the origin's badge over its bottom-right corner by 4.
    auto* caixa = new QWidget;
    // The box has no layout: its children are placed by hand, hence the fixed size.
    caixa->setFixedSize(46, 46);
    QWidget* logo = logoDoArquivo(m.nome, 40);
    logo->setParent(caixa);
    // One pixel on each side centres the 40 px logo in the 42 px area.
    logo->move(1, 1);
    // Created after the logo got its parent, so it is stacked above it. At 26 px with a side of 20
    // it ends at 46, which is 4 past the logo's area.
    auto* selo = new CaixaPintada(c.superficie, c.cartaoBorda, 10, caixa);
    selo->setObjectName(u"ia-local-origem"_s);
    selo->setFixedSize(20, 20);
    selo->move(46 - 20, 46 - 20);
    auto* dentro = new QHBoxLayout(selo);
    dentro->setContentsMargins(0, 0, 0, 0);
    dentro->addWidget(componentes::iconeFixo(origem.icone, origem.cor, 12), 0, Qt::AlignCenter);
    selo->setToolTip(componentes::dicaLiteral(origem.rotulo));
    l->addWidget(caixa, 0, Qt::AlignVCenter);

    auto* meio = new QVBoxLayout;
    meio->setSpacing(3);
    QLabel* nome = bl::rotulo(m.nome, tema::Papel::corpo, c.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    nome->setMinimumWidth(0);
    // The label's own width is ignored, so a long file name is cut instead of widening the row;
    // the tooltip gives it in full.
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nome->setToolTip(componentes::dicaLiteral(m.nome));
    meio->addWidget(nome);
    auto* sub = new QHBoxLayout;
    sub->setSpacing(8);
    QLabel* detalhe = bl::rotulo(origem.rotulo + u" · "_s + cabimento::gb(m.tamanho) + u" GB"_s,
                                 tema::Papel::legenda, c.naSuperficieVariante);
    detalhe->setObjectName(u"detalhe"_s);
    sub->addWidget(detalhe);
    sub->addWidget(bl::seloCabimento(v));
    sub->addStretch(1);
    meio->addLayout(sub);
    l->addLayout(meio, 1);

    QPointer<IaLocalPage> eu(this);
    if (emUso) {
        auto* chip = new CaixaPintada(componentes::comAlfa(QColor::fromRgba(estado_visivel::kVerde), 0.12),
                                      QColor(), 12);
        chip->setObjectName(u"ia-local-em-uso"_s);
        auto* cl = new QHBoxLayout(chip);
        cl->setContentsMargins(8, 4, 10, 4);
        cl->setSpacing(4);
        cl->addWidget(componentes::iconeFixo(u"check"_s, QColor::fromRgba(estado_visivel::kVerde), 14));
        cl->addWidget(bl::rotulo(idioma::t(u"Em uso"_s), tema::Papel::legenda, c.naSuperficie, true));
        l->addWidget(chip, 0, Qt::AlignVCenter);
    } else {
        auto* usar = componentes::botao(idioma::t(u"Usar"_s));
        usar->setObjectName(u"ia-local-usar-"_s + m.apelido());
        // Only a definite "does not fit" blocks the button. A slow model, or one with no verdict
        // yet, can still be chosen.
        usar->setEnabled(!(v && v->selo == Selo::naoCabe));
        IaLocal* ia = &_ia;
        // The model is captured by copy because m refers to the caller's object, which need not
        // exist any more at the time of the click.
        connect(usar, &QPushButton::clicked, this, [ia, m] {
            // A failure shows as the engine's error in the header.
            assincrono::soltar(ia->usar(m), u"[ia-local] usar: "_s);
        });
        l->addWidget(usar, 0, Qt::AlignVCenter);
    }
    // Models kept by other tools get no delete button at all. For the app's own file in use the
    // button stays visible but disabled, and its tooltip says why.
    if (m.origem == OrigemDoModelo::lumora) {
        auto* apagar = componentes::botaoDeIcone(
            u"lixeira"_s, emUso ? idioma::t(u"Em uso — escolha outro modelo antes de remover"_s)
                                : idioma::t(u"Remover do PC"_s));
        apagar->setObjectName(u"ia-local-remover-"_s + m.apelido());
        apagar->setEnabled(!emUso);
        connect(apagar, &QToolButton::clicked, this, [eu, m] {
            if (eu) assincrono::soltar(eu->remover(m), u"[ia-local] remover: "_s);
        });
        l->addWidget(apagar, 0, Qt::AlignVCenter);
    }
    return w;
}

// Asks for confirmation, deletes, then reports the outcome. The model is taken by value so that
// the coroutine's frame owns it across both waits; a reference could dangle once the caller has
// moved on.
QCoro::Task<> IaLocalPage::remover(ModeloNoPc modelo) {
    // The page may be destroyed during either wait, so after the first one the code uses only
    // these two locals and never a member directly.
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    // Deleted only once its answer is read: deleted on close, it would take the answer with it.
    QPointer<QDialog> dialogo = new QDialog(window());
    dialogo->setObjectName(u"ia-local-remover-dialogo"_s);
    const componentes::BotoesDaConfirmacao b = componentes::montarConfirmacao(
        dialogo, idioma::t(u"Remover do PC?"_s),
        idioma::t(u"{nome} ({n} GB) sai da pasta de modelos. Dá para baixar de novo pelo catálogo."_s)
            .replace(u"{nome}"_s, modelo.nome)
            .replace(u"{n}"_s, cabimento::gb(modelo.tamanho)),
        tema::atual().cores().erro, idioma::t(u"Cancelar"_s), idioma::t(u"Remover"_s), "perigo");
    b.aceitar->setObjectName(u"ia-local-remover-confirmar"_s);
    // open() returns at once and the dialog is answered later from the event loop, so waiting for
    // finished on the next line does not miss the answer.
    dialogo->open();
    const int resposta = co_await qCoro(dialogo.data(), &QDialog::finished);
    // The coroutine may be resuming from inside the dialog's own signal, so deletion is left to
    // the event loop. The pointer is null if the parent window already took the dialog with it.
    if (dialogo) dialogo->deleteLater();
    // Cancelling or closing the dialog gives a result other than Accepted, and nothing is deleted.
    if (resposta != QDialog::Accepted) co_return;
    // The removal goes through the engine, so it proceeds even when the page has closed; only the
    // notice is then skipped.
    const bool ok = co_await ia.remover(modelo);
    if (eu)
        eu->aviso(ok ? idioma::t(u"Modelo removido."_s) : idioma::t(u"Não consegui remover este modelo."_s));
}

QWidget* IaLocalPage::_cartaoDeDownloads() {
    QList<QWidget*> filhos;
    for (const DownloadPtr& d : _ia.baixador().downloads)
        if (d->estado != EstadoDoDownload::concluido) filhos << _blocoDoDownload(*d);
    return bl::cartao(u"baixar"_s, idioma::t(u"Downloads"_s), std::nullopt, nullptr, filhos,
                      u"ia-local-downloads"_s);
}

// Builds one download's block. State text and buttons are fixed here, while the figures and the
// bar can be renewed by _figurasDoBloco, which finds them by the object names "figuras" and
// "barra"; renaming either would silently stop its updates.
QWidget* IaLocalPage::_blocoDoDownload(const Download& d) {
    const tema::Cores& c = tema::atual().cores();
    auto* bloco = new QWidget;
    bloco->setObjectName(u"ia-local-download-"_s + d.modelo.id);
    auto* col = new QVBoxLayout(bloco);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(6);
    auto* topo = new QHBoxLayout;
    QLabel* nome = bl::rotulo(d.modelo.nome, tema::Papel::corpo, c.naSuperficie, true);
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    topo->addWidget(nome, 1);
    QLabel* figuras = bl::rotulo(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    figuras->setObjectName(u"figuras"_s);
    // One line: the name gives way first.
    figuras->setWordWrap(false);
    topo->addWidget(figuras, 0, Qt::AlignRight);
    col->addLayout(topo);
    auto* barra = new BarraPintada(0, c.primaria, 6);
    barra->setObjectName(u"barra"_s);
    col->addWidget(barra);
    auto* baixo = new QHBoxLayout;
    baixo->setSpacing(8);
    // An error message takes precedence over the state's own text.
    QLabel* status = d.erro.isEmpty()
                         ? linha(statusDoDownload(d.estado), c.naSuperficieVariante, tema::Papel::legenda)
                         : linha(d.erro, c.erro, tema::Papel::legenda);
    status->setObjectName(u"status"_s);
    baixo->addWidget(status, 1);
    // The handlers keep the id and not d, which is only a reference; the downloader looks the
    // download up when a button is clicked.
    const QString id = d.modelo.id;
    // Queued and verifying count as running and offer "Pausar"; a paused or failed download offers
    // "Continuar".
    const bool andando = d.estado == EstadoDoDownload::baixando || d.estado == EstadoDoDownload::naFila ||
                         d.estado == EstadoDoDownload::conferindo;
    IaLocal* ia = &_ia;
    QPushButton* seguir = componentes::botao(andando ? idioma::t(u"Pausar"_s) : idioma::t(u"Continuar"_s));
    seguir->setObjectName((andando ? u"ia-local-pausar-"_s : u"ia-local-continuar-"_s) + id);
    // andando is captured as it was when the label was chosen, so the click does what the button
    // says even if the state has changed since.
    connect(seguir, &QPushButton::clicked, this, [ia, id, andando] {
        if (andando)
            ia->baixador().pausar(id);
        else
            ia->baixador().retomar(id);
    });
    baixo->addWidget(seguir);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"ia-local-cancelar-"_s + id);
    connect(cancelar, &QPushButton::clicked, this,
            [ia, id] { assincrono::soltar(ia->cancelarDownload(id), u"[ia-local] cancelar: "_s); });
    baixo->addWidget(cancelar);
    col->addLayout(baixo);
    // Comes last because the lookup covers only direct children of bloco: the label and the bar
    // become that once their layouts are attached to it. Until this call the figures are blank and
    // the bar is at 0.
    _figurasDoBloco(bloco, d);
    return bloco;
}

// Updates an existing block in place, keeping its buttons. A child that is not found is skipped.
void IaLocalPage::_figurasDoBloco(QWidget* bloco, const Download& d) {
    if (auto* figuras = bloco->findChild<QLabel*>(u"figuras"_s, Qt::FindDirectChildrenOnly))
        figuras->setText(ia_local_textos::progressoDoDownload(d));
    // An unknown total of 0 shows an empty bar instead of dividing by zero; 3 GB of 12 GB gives
    // 0.25.
    if (auto* barra = bloco->findChild<BarraPintada*>(u"barra"_s, Qt::FindDirectChildrenOnly))
        barra->definirFracao(d.total() > 0 ? double(d.baixados) / double(d.total()) : 0.0);
}
