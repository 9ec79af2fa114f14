#pragma once

// The website chat's look as the owner edits it: the appearance controls (launcher, how the
// window opens, theme, font, launcher text, colours, distances, corners, side of the page)
// and a live preview that draws a mock page with the chat's launcher or open window from
// those values alone. The preview sends nothing; its only actions are opening and closing
// the mock window and, when the caller leaves it free, switching desktop and phone.

#include "core/base/json.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QLabel;
class QLineEdit;
class QSlider;
class QComboBox;

struct EntradaDaPrevia {
    Json aparencia;
    // "#RRGGBB": header, launcher, send icon and the form's start button.
    QString cor;
    // "esquerda" puts launcher and window on the left; anything else on the right.
    QString posicao;
    QString nome;
    QString saudacao;
    QImage logo;
    // Fixed by the caller; none: the preview shows its own desktop/phone switch.
    std::optional<bool> celular;
    // "claro" or "escuro": the visitor's theme assumed for "auto"; none: the app's theme.
    std::optional<QString> temaDaPrevia;
    // "auto" (the app's language) or "pt", "en", "es", "ja".
    QString idioma = QStringLiteral("auto");
    std::optional<Json> prechat;
    QString subtitulo;
    // The whole box's height.
    int altura = 330;
    bool comecaAberta = false;
};

class PreviaDoChatSite : public QWidget {
    Q_OBJECT
public:
    explicit PreviaDoChatSite(EntradaDaPrevia entrada, QWidget* pai = nullptr);
    // New values redraw the preview; whether it is open and its own switch stay.
    void definir(EntradaDaPrevia entrada);
    const EntradaDaPrevia& entrada() const { return _entrada; }

    bool aberta() const { return _aberta; }
    bool celular() const { return _entrada.celular.value_or(_celularProprio); }
    // The window's text `chave` in the preview's visitor language.
    QString tx(const QString& chave) const;
    // Whether the mock window is drawn dark, and its colours.
    bool janelaEscura() const;
    QColor fundoDaJanela() const;
    QColor textoDaJanela() const;
    QColor textoNaPrimaria() const;
    QColor primaria() const;
    // The box that holds the mock page (its geometry is the preview's).
    QWidget* caixa() const { return _caixa; }

private:
    void _atualizar();
    void _trocarCelular(bool sim);

    EntradaDaPrevia _entrada;
    bool _aberta = false;
    bool _celularProprio = false;
    QWidget* _barra = nullptr;
    QPushButton* _computador = nullptr;
    QPushButton* _telefone = nullptr;
    QWidget* _caixa = nullptr;
    friend class CaixaDaPrevia;
};

struct EntradaDaAparencia {
    Json aparencia;
    QString cor;
    QString posicao;
    QString nome;
    QString saudacao;
    QImage logo;
    bool previaPequena = false;
    // Given a whole new appearance record (the one given is never changed).
    std::function<void(Json)> aoMudar;
    std::function<void(QString)> aoMudarPosicao;
};

class AparenciaDoChatSite : public QWidget {
    Q_OBJECT
public:
    explicit AparenciaDoChatSite(EntradaDaAparencia entrada, QWidget* pai = nullptr);
    // The editor's new values: the small preview follows; the controls keep their text.
    void definir(EntradaDaAparencia entrada);
    PreviaDoChatSite* previa() const { return _previa; }

private:
    void _mudar(const char* chave, Json valor);

    EntradaDaAparencia _entrada;
    PreviaDoChatSite* _previa = nullptr;
};
