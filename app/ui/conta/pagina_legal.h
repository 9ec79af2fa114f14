#pragma once

// The legal and "about" documents live on the maker's website: a legal page names the
// document and opens it in the browser. The sign-up forms link to the terms of use and
// the privacy policy through it.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace pagina_legal {

// The website's address of a document path ("/termos/", "/privacidade/", …).
QString endereco(const QString& caminho);
QString enderecoDosTermos();
QString enderecoDaPrivacidade();

// How documents reach the browser; true when it opened (tests replace it).
std::function<bool(const QUrl&)>& abridor();

// Shows the legal page over `contexto`: pushed on the root navigator, or in a panel when
// `contexto` sits in a panel (a dialog would hide a page pushed beneath it). Completes
// when the page closes.
QCoro::Task<> abrirPaginaLegal(QWidget* contexto, QString titulo, QString endereco);

} // namespace pagina_legal

class PaginaLegal : public QWidget {
    Q_OBJECT
public:
    PaginaLegal(QString titulo, QString endereco, QWidget* pai = nullptr);
    ~PaginaLegal() override;

    const QString titulo;
    const QString endereco;

    // Both "Abrir no navegador" controls: an address that parses goes to the browser;
    // one that does not changes nothing.
    void abrirNoNavegador();
    // The back action.
    void fechar();

Q_SIGNALS:
    // Once, when the page closes or goes away.
    void fechou();

private:
    bool _fechado = false;
};
