#pragma once

// A team's picture and colour: the logo tile (the uploaded logo, else the initial on a
// gradient of the team colour), the colour picker with its fixed palette, the colour read
// from a hex text, and choosing a logo: the file picked, read with a cap, checked to be an
// image by its bytes, then cropped to a 512 × 512 PNG that travels as Base64.

#include "core/base/json.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace logo_da_equipe {

// The biggest logo file taken: 12 MiB.
inline constexpr qint64 kMaiorArquivo = 12LL * 1024 * 1024;
// The uploaded logo's side in pixels.
inline constexpr int kLadoDaLogo = 512;

// The ten swatches, in order.
const QStringList& paleta();
// Six hexadecimal digits once every "#" is gone and the text trimmed; none otherwise.
std::optional<QColor> corDoHex(const QString& texto);
// The colour of the hex text, else the automatic colour of the seed.
QColor corDaEquipe(const QString& semente, const QString& hex);
// {"base64": the PNG bytes, "tipo": "image/png"}.
Json logoParaEnviar(const QByteArray& png);
// The crop square's side for a window whose shorter side is `menorLado`: less 96, within
// 200..320.
int ladoDoRecorte(int menorLado);

// The picker of the system (one image file), none when dismissed; tests put their own.
std::function<QCoro::Task<std::optional<QString>>(QWidget*)>& seletorDeArquivo();
// What the crop dialog answers; tests put their own (the real one shows the dialog).
std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*, QByteArray)>& recortador();

// Picks an image file and crops it: the PNG bytes, or none (dismissed, too big, not an
// image, unreadable: the last three with a notice while `contexto` is shown).
QCoro::Task<std::optional<QByteArray>> escolherLogoDaEquipe(QWidget* contexto);
// The crop dialog over `contexto`'s window for `bytes`: the 512 × 512 PNG, or none.
QCoro::Task<std::optional<QByteArray>> recortarLogo(QWidget* contexto, QByteArray bytes);

} // namespace logo_da_equipe

// The team's rounded-square tile: picture bytes first, else the server's picture (only with
// the cached credential, only at the server's own photo addresses), else the initial on the
// team colour's gradient.
class LogoDaEquipe : public FotoDaPessoa {
    Q_OBJECT
public:
    struct Dados {
        QString semente;
        QString nome;
        QString foto;
        QString cor;
        QByteArray bytes;
        int tamanho = 36;
    };
    explicit LogoDaEquipe(Dados dados, QWidget* pai = nullptr);
    QColor cor() const { return _cor; }
    const Dados& dadosDaLogo() const { return _logo; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Dados _logo;
    QColor _cor;
};

// A wrapping row of round swatches: "Automática" (the seed's colour) then the palette; the
// chosen one ringed and checked. It keeps no choice: `aoMudar` gets the swatch's value ("" for
// automatic) and the caller builds it again.
class SeletorDeCorDaEquipe : public QWidget {
    Q_OBJECT
public:
    SeletorDeCorDaEquipe(QString escolhida, QString semente, std::function<void(QString)> aoMudar,
                         QWidget* pai = nullptr);
    // The value of the selected swatch; none when the chosen colour matches none.
    std::optional<QString> selecionada() const;
};
