#pragma once
// Kelo::IKeloDemMgr: where UI components ask for ground heights without
// knowing where terrain comes from; Kelo::CKeloStdDemMgr answers from the DEM
// dataset through an elevation cache at a chosen level and category.
#include "kernel/data/dem_data.h"

namespace Kelo {

class KELOBASE_API IKeloDemMgr {
 public:
  virtual ~IKeloDemMgr();
  virtual double get_elevation(const latlon& position) = 0;
  virtual double get_elevation_raw(const latlon& position) = 0;
  virtual bool contains(const latlon& position) = 0;
  virtual latlon calc_origin(const latlon_range& range) = 0;
  virtual void set_dem_info(int level, category_id category) = 0;
  virtual double get_precision() = 0;
};

class KELOBASE_API CKeloStdDemMgr : public IKeloDemMgr {
 public:
  CKeloStdDemMgr(const intrusive_ptr<dem_dataset_interface>& dataset, bool coarser_categories)
      : m_dataset(dataset), m_cache(dataset, coarser_categories) {}
  CKeloStdDemMgr(const CKeloStdDemMgr&) = default;
  CKeloStdDemMgr(CKeloStdDemMgr&&) = default;
  CKeloStdDemMgr& operator=(const CKeloStdDemMgr&) = default;
  CKeloStdDemMgr& operator=(CKeloStdDemMgr&&) = default;
  ~CKeloStdDemMgr() override;

  // No data reads as 0 m.
  double get_elevation(const latlon& position) override;
  // No data reads as -99999. Where the dataset has nothing at the chosen
  // level or the cache's fallbacks, the finest coarser level that covers
  // the position answers, interpolated: the ground the 3-D view draws there.
  double get_elevation_raw(const latlon& position) override;
  bool contains(const latlon&) override { return true; }
  latlon calc_origin(const latlon_range& range) override;
  // The next lookup searches the dataset afresh.
  void set_dem_info(int level, category_id category) override;
  // No precision is known.
  double get_precision() override { return -1; }

  int level() const { return m_level; }
  category_id category() const { return m_category; }

 private:
  double coarser_elevation(const latlon& position);

  int m_level = 12;
  category_id m_category = 0;
  intrusive_ptr<dem_dataset_interface> m_dataset;
  dem_cache m_cache;
  // The last tile the coarser search found, and the bounds it answers for.
  dem_data_ptr m_coarse;
  latlon_range m_coarse_bounds;
};

}  // namespace Kelo
