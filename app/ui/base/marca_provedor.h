#pragma once

// Which maker a model belongs to, and its badge: a small rounded square with the maker's
// mark in the maker's colour. The brand is decided from the provider profile first and
// the model's name second.

#include "core/registros/models_provedor.h"
#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

enum class MarcaProvedor {
    lumora,
    openai,
    anthropic,
    gemini,
    copilot,
    meta,
    qwen,
    ollama,
    mistral,
    deepseek,
    openrouter,
    generico,
};

namespace marca_provedor {

// The brand's name as used in keys and accessibility labels ("openai", …).
QString nomeDaMarca(MarcaProvedor marca);
// The maker of `modelo` as served by `perfil` (which may be absent). Pure.
MarcaProvedor marcaProvedorDaResposta(const QString& modelo, const ProviderProfile* perfil);
inline MarcaProvedor marcaProvedorDaResposta(const QString& modelo,
                                             const std::optional<ProviderProfile>& perfil) {
    return marcaProvedorDaResposta(modelo, perfil ? &*perfil : nullptr);
}
// The brand's colour in the current theme.
QColor corDaMarca(MarcaProvedor marca, bool escuro);

} // namespace marca_provedor

class MarcaDoProvedor : public QWidget {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, on which it paints again.
    MarcaDoProvedor(const QString& modelo, std::optional<ProviderProfile> perfil, double tamanho,
                    QWidget* pai = nullptr, tema::Avisos& avisos = servicos_ui::avisos());

    MarcaProvedor marca() const { return _marca; }
    double tamanho() const { return _tamanho; }
    // Corner radius and the side of the mark, from the badge's size.
    double raio() const { return 0.32 * _tamanho; }
    double ladoDaMarca() const { return 0.62 * _tamanho; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    MarcaProvedor _marca;
    double _tamanho;
};
