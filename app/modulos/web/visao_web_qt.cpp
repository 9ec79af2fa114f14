// The web module's view: Qt WebEngine's view behind the interface's embedded view.

#include "plataforma/visao_web.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>
#include <utility>

namespace {

// The engine describes its set-up at every first start; the description is kept out of
// the program's output. Every other category goes to the filter that was there before.
QLoggingCategory::CategoryFilter filtroAnterior = nullptr;

void filtrarCategorias(QLoggingCategory* categoria) {
    if (filtroAnterior) filtroAnterior(categoria);
    if (qstrcmp(categoria->categoryName(), "qt.webenginecontext") == 0)
        categoria->setEnabled(QtInfoMsg, false);
}

class PaginaDaPrevia final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // A page never opens the desktop's own programs through its links (mailto:, custom schemes),
    // and never reaches this computer's files: every local page comes through the preview
    // server, so no page has a reason to go to a "file" address.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString esquema = url.scheme();
        return esquema == u"http" || esquema == u"https" || esquema == u"about" || esquema == u"data" ||
               esquema == u"blob";
    }
};

class VisaoWebQt final : public VisaoWeb {
public:
    explicit VisaoWebQt(QWidget* pai) : VisaoWeb(pai) {
        // Off the record: cookies, cache and storage of a preview stay in memory and end with it.
        _perfil = new QWebEngineProfile(this);
        _perfil->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        _vista = new QWebEngineView;
        _pagina = new PaginaDaPrevia(_perfil, _vista);
        QWebEngineSettings* s = _pagina->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        // A local file does not reach the network or the person's other files.
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        // Camera, microphone, location, notifications, screen capture: refused.
        connect(_pagina, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origem, QWebEnginePage::Feature recurso) {
                    _pagina->setFeaturePermission(origem, recurso, QWebEnginePage::PermissionDeniedByUser);
                });
        _vista->setPage(_pagina);
        auto* coluna = new QVBoxLayout(this);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->addWidget(_vista);
        connect(_vista, &QWebEngineView::loadFinished, this, &VisaoWeb::carregou);
        connect(_vista, &QWebEngineView::titleChanged, this, &VisaoWeb::tituloMudou);
        connect(_pagina, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus estado, int) {
                    if (estado != QWebEnginePage::NormalTerminationStatus) Q_EMIT caiu();
                });
    }

    ~VisaoWebQt() override {
        // The engine answers the questions still open while it closes the page (with empty
        // texts): nobody is asking them any more.
        _fechando = true;
        // The page (the view's) goes before its profile, as the engine requires.
        delete _vista;
        delete _perfil;
    }

    void carregar(const QUrl& endereco) override { _vista->load(endereco); }
    QUrl endereco() const override { return _vista->url(); }
    QString tituloDaPagina() const override { return _vista->title(); }
    void lerTexto(std::function<void(const QString&)> recebe) override {
        QPointer<VisaoWebQt> eu(this);
        auto resposta = std::make_shared<std::function<void(const QString&)>>(std::move(recebe));
        _pagina->toPlainText([eu, resposta](const QString& texto) {
            // Once, and only while the view is there.
            if (!eu || eu->_fechando || !*resposta) return;
            const auto r = std::exchange(*resposta, nullptr);
            r(texto);
        });
    }

private:
    QWebEngineProfile* _perfil = nullptr;
    QWebEnginePage* _pagina = nullptr;
    QWebEngineView* _vista = nullptr;
    bool _fechando = false;
};

} // namespace

extern "C" Q_DECL_EXPORT VisaoWeb* lumora_criar_visao_web(QWidget* pai) {
    static const bool filtrado = [] {
        filtroAnterior = QLoggingCategory::installFilter(filtrarCategorias);
        return true;
    }();
    Q_UNUSED(filtrado);
    try {
        return new VisaoWebQt(pai);
    } catch (...) {
        return nullptr;
    }
}
