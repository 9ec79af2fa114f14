#pragma once

// Where a preview file is tried out. In the browser: its loopback address on the preview
// server, opened in the default destination (a chosen browser, falling back to the default
// one) or offered through "Abrir com". In the application: `PreviaPage`, a page with a
// compact bar and the page drawn inside it.
//
// This desktop has no embedded web engine, so the page is drawn by the text engine: the HTML
// and its pictures and style sheets (SVG drawn as a picture), with no scripts and only the
// style the text engine knows. What it loads is bounded and comes only from the page's own
// loopback server: a page never reaches out to the network.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QStackedWidget;
class QTextBrowser;

namespace previa_page {

// Opens `arquivo` for testing; a notice at the top tells the person when nothing opened it.
void testarNoDestinoPadrao(QWidget* contexto, const QString& arquivo);

// The application's own preview: after the door of the integrated browser lets it through
// (a blocked door gives its notice), a "file" address is served through the preview server
// ("O arquivo não existe ainda" when it cannot be), and `PreviaPage` opens on the nearest
// page stack with the address, `caminhoLocal` and `nome`. Answers whether the page opened.
QCoro::Task<bool> testarUriNoLumora(QWidget* contexto, QUrl endereco, QString nome,
                                    std::optional<QString> caminhoLocal);

} // namespace previa_page

// The page viewer's drawing surface: it loads only what the page prepared for it.
class VisaoDaPagina;

class PreviaPage : public QWidget {
    Q_OBJECT
public:
    enum class Estado { carregando, pronta, erro };

    static constexpr qint64 kMaximoDaPagina = 5 * 1024 * 1024;
    static constexpr qint64 kMaximoDoRecurso = 5 * 1024 * 1024;
    static constexpr int kMaximoDeRecursos = 64;
    static constexpr int kPrazoMs = 12'000;

    // `nome` is shown as written (a file's name); empty shows "Prévia".
    PreviaPage(QUrl endereco, std::optional<QString> caminhoLocal, QString nome, QWidget* pai = nullptr);
    ~PreviaPage() override;

    Estado estado() const { return _estado; }
    QUrl endereco() const { return _endereco; }
    QString erro() const { return _erro; }
    QString titulo() const;
    QTextBrowser* visao() const;
    // The addresses of the pictures and style sheets loaded with the page.
    QList<QUrl> recursos() const;

Q_SIGNALS:
    void mudou();
    void fechou();

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    QCoro::Task<> _abrir();
    // The bytes at `url` and their content type; throws with a sentence on any failure.
    QCoro::Task<std::pair<QByteArray, QByteArray>> _buscar(QUrl url, qint64 maximo);
    void _mostrarErro(const QString& erro);
    void _abrirFora();
    void _fechar();

    QUrl _endereco;
    std::optional<QString> _caminhoLocal;
    QString _nome;
    Estado _estado = Estado::carregando;
    QString _erro;
    QNetworkAccessManager* _rede = nullptr;
    QStackedWidget* _corpo = nullptr;
    VisaoDaPagina* _visao = nullptr;
    QLabel* _rotuloDoTitulo = nullptr;
    QWidget* _barra = nullptr;
    bool _fechado = false;
};
